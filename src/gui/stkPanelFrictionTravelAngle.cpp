/*
 * Builds the panel of the constant travel angle from its catalogue entry and keeps pointers to its
 * label and field.
 */
#include "stkPanelFrictionTravelAngle.h"

stkPanelFrictionTravelAngle::stkPanelFrictionTravelAngle(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                         const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    m_labelAngle = LabelOf(stkOptionId::ReachAngle);
    m_textAngle = TextOf(stkOptionId::ReachAngle);
}

const stkWindowEntry& stkPanelFrictionTravelAngle::Entry() {
    // The entry is asked for by kind and label together.
    return EntryLabelled(stkModelKind::Friction, "Travel angle");
}
