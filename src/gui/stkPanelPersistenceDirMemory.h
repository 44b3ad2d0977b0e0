#ifndef STK_PANEL_PERSISTENCE_DIR_MEMORY_H
#define STK_PANEL_PERSISTENCE_DIR_MEMORY_H

#include "stkParameterPanel.h"

class wxStaticText;
class wxTextCtrl;

// The parameters of the direction memory: the memory length and the cone opening. Fields start empty; the main window reads and fills them. The controls are owned by the panel.
class stkPanelPersistenceDirMemory : public stkParameterPanel {
  public:
    stkPanelPersistenceDirMemory(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                 const wxString& name = wxEmptyString);

    // The entry of its choice in the model catalogue: "Direction memory".
    static const stkWindowEntry& Entry();

    wxStaticText* m_labelLength;
    wxTextCtrl* m_textLength;
    wxStaticText* m_labelOpening;
    wxTextCtrl* m_textOpening;
};

#endif
