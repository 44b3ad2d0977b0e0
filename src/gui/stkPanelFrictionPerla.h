#ifndef STK_PANEL_FRICTION_PERLA_H
#define STK_PANEL_FRICTION_PERLA_H

#include "stkParameterPanel.h"

class wxStaticText;
class wxTextCtrl;

// The parameters of the Perla et al (1980) friction: the mass-to-drag ratio m/d and mu. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelFrictionPerla : public stkParameterPanel {
  public:
    stkPanelFrictionPerla(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                          const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Perla et al (1980)".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelMd;
    wxTextCtrl* m_textMd;
    wxStaticText* m_labelMu;
    wxTextCtrl* m_textMu;
};

#endif
