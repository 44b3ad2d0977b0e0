/*
 * Builds the panel of the Holmgren spreading from its catalogue entry and keeps pointers to its
 * one label and field.
 */
#include "stkPanelDirHomgren.h"

stkPanelDirHomgren::stkPanelDirHomgren(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                       const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    m_labelX = LabelOf(stkOptionId::HolmgrenExponent);
    m_textX = TextOf(stkOptionId::HolmgrenExponent);
}

const stkWindowEntry& stkPanelDirHomgren::Entry() {
    return EntryLabelled(stkModelKind::Spreading, "Holmgren (1994)");
}
