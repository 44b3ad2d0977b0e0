#ifndef STK_PANEL_PERSISTENCE_WEIGHTS_H
#define STK_PANEL_PERSISTENCE_WEIGHTS_H

#include "stkParameterPanel.h"

class wxChoice;
class wxStaticText;

// The option of the persistence weights: "default", "gamma", "cosine" or "none", "default" selected. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelPersistenceWeights : public stkParameterPanel {
  public:
    stkPanelPersistenceWeights(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                               const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Weights".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelWeights;
    wxChoice* m_choiceWeights;
};

#endif
