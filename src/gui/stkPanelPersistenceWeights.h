#ifndef STK_PANEL_PERSISTENCE_WEIGHTS_H
#define STK_PANEL_PERSISTENCE_WEIGHTS_H

#include <wx/panel.h>

class wxChoice;
class wxStaticText;

// The option of the persistence weights: "default", "gamma", "cosine" or "none", "default"
// selected. The controls are owned by the panel.
class stkPanelPersistenceWeights : public wxPanel {
  public:
    stkPanelPersistenceWeights(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                               const wxString& name = wxEmptyString);

    wxStaticText* m_labelWeights;
    wxChoice* m_choiceWeights;
};

#endif
