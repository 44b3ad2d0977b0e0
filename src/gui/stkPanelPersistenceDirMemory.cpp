/*
 * Builds the panel of the direction memory from its catalogue entry and keeps pointers to the
 * pairs for length and opening.
 */
#include "stkPanelPersistenceDirMemory.h"

stkPanelPersistenceDirMemory::stkPanelPersistenceDirMemory(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                           const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    // Each label and its field are fetched with the same option id, which keeps the pair together.
    m_labelLength = LabelOf(stkOptionId::MemoryLength);
    m_textLength = TextOf(stkOptionId::MemoryLength);
    m_labelOpening = LabelOf(stkOptionId::MemoryOpening);
    m_textOpening = TextOf(stkOptionId::MemoryOpening);
}

const stkWindowEntry& stkPanelPersistenceDirMemory::Entry() {
    return EntryLabelled(stkModelKind::Persistence, "Direction memory");
}
