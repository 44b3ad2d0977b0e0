#ifndef STK_PANEL_DIR_HOMGREN_H
#define STK_PANEL_DIR_HOMGREN_H

#include "stkParameterPanel.h"

class wxStaticText;
class wxTextCtrl;

// The parameter of the Holmgren (1994) spreading: the exponent x. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelDirHomgren : public stkParameterPanel {
  public:
    stkPanelDirHomgren(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                       const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Holmgren (1994)".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelX;
    wxTextCtrl* m_textX;
};

#endif
