/*
 * Builds the panel of the modified Holmgren spreading from its catalogue entry and keeps pointers
 * to its two pairs of controls.
 */
#include "stkPanelDirHomgrenModified.h"

stkPanelDirHomgrenModified::stkPanelDirHomgrenModified(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                       const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    m_labelDh = LabelOf(stkOptionId::HolmgrenDh);
    m_textDh = TextOf(stkOptionId::HolmgrenDh);
    // The same option id as in stkPanelDirHomgren, so a change to it concerns both panels.
    m_labelX = LabelOf(stkOptionId::HolmgrenExponent);
    m_textX = TextOf(stkOptionId::HolmgrenExponent);
}

const stkWindowEntry& stkPanelDirHomgrenModified::Entry() {
    return EntryLabelled(stkModelKind::Spreading, "Holmgren modified");
}
