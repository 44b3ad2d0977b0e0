#ifndef STK_PANEL_FRICTION_TRAVEL_ANGLE_VAR_H
#define STK_PANEL_FRICTION_TRAVEL_ANGLE_VAR_H

#include <wx/panel.h>

class wxFilePickerCtrl;
class wxStaticText;

// The raster of travel angles that vary in space; the picker takes the free width of the row.
// The controls are owned by the panel.
class stkPanelFrictionTravelAngleVar : public wxPanel {
  public:
    stkPanelFrictionTravelAngleVar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                   const wxString& name = wxEmptyString);

    wxStaticText* m_labelFile;
    wxFilePickerCtrl* m_filePickerReachAngles;
};

#endif
