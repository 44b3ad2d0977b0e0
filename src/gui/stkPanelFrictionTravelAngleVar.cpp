/*
 * Builds the panel for travel angles read from a file and keeps pointers to its label and file
 * picker.
 */
#include "stkPanelFrictionTravelAngleVar.h"

stkPanelFrictionTravelAngleVar::stkPanelFrictionTravelAngleVar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                               const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    m_labelFile = LabelOf(stkOptionId::ReachAnglesPath);
    // This option is a path, hence PickerOf where the panels with typed values use TextOf.
    m_filePickerReachAngles = PickerOf(stkOptionId::ReachAnglesPath);
}

const stkWindowEntry& stkPanelFrictionTravelAngleVar::Entry() {
    return EntryLabelled(stkModelKind::Friction, "Travel angle spatially variable (from file)");
}
