#ifndef STK_PANEL_DIR_HOMGREN_MODIFIED_H
#define STK_PANEL_DIR_HOMGREN_MODIFIED_H

#include "stkParameterPanel.h"

class wxStaticText;
class wxTextCtrl;

// The parameters of the modified Holmgren spreading: the height raise dh and the exponent x. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelDirHomgrenModified : public stkParameterPanel {
  public:
    stkPanelDirHomgrenModified(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                               const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Holmgren modified".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelDh;
    wxTextCtrl* m_textDh;
    wxStaticText* m_labelX;
    wxTextCtrl* m_textX;
};

#endif
