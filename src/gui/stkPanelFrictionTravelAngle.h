#ifndef STK_PANEL_FRICTION_TRAVEL_ANGLE_H
#define STK_PANEL_FRICTION_TRAVEL_ANGLE_H

#include "stkParameterPanel.h"

class wxStaticText;
class wxTextCtrl;

// The parameter of the constant travel angle: the angle (degrees). Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelFrictionTravelAngle : public stkParameterPanel {
  public:
    stkPanelFrictionTravelAngle(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Travel angle".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelAngle;
    wxTextCtrl* m_textAngle;
};

#endif
