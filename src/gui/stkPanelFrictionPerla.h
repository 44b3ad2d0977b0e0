#ifndef STK_PANEL_FRICTION_PERLA_H
#define STK_PANEL_FRICTION_PERLA_H

#include <wx/panel.h>

class wxStaticText;
class wxTextCtrl;

// The parameters of the Perla et al (1980) friction: the mass-to-drag ratio m/d and mu. Fields start empty; the main
// window reads and fills them. The controls are owned by the panel.
class stkPanelFrictionPerla : public wxPanel {
  public:
    stkPanelFrictionPerla(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                          const wxString& name = wxEmptyString);

    wxStaticText* m_labelMd;
    wxTextCtrl* m_textMd;
    wxStaticText* m_labelMu;
    wxTextCtrl* m_textMu;
};

#endif
