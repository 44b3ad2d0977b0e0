#ifndef STK_PANEL_FRICTION_TRAVEL_ANGLE_VAR_H
#define STK_PANEL_FRICTION_TRAVEL_ANGLE_VAR_H

#include "stkParameterPanel.h"

class wxFilePickerCtrl;
class wxStaticText;

// The raster of travel angles that vary in space; the picker takes the free width of the row. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelFrictionTravelAngleVar : public stkParameterPanel {
  public:
    stkPanelFrictionTravelAngleVar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                   const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Travel angle spatially variable (from file)".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelFile;
    wxFilePickerCtrl* m_filePickerReachAngles;
};

#endif
