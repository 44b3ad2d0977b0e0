#ifndef STK_PANEL_DIR_GAMMA_H
#define STK_PANEL_DIR_GAMMA_H

#include "stkParameterPanel.h"

class wxStaticText;
class wxTextCtrl;

// The parameters of the Gamma (2000) spreading: the threshold (degrees) and the exponent x; the second pair keeps to
// the right edge. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelDirGamma : public stkParameterPanel {
  public:
    stkPanelDirGamma(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                     const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Gamma (2000)".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelThreshold;
    wxTextCtrl* m_textThreshold;
    wxStaticText* m_labelX;
    wxTextCtrl* m_textX;
};

#endif
