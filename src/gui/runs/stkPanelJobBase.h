#ifndef STK_PANEL_JOB_BASE_H
#define STK_PANEL_JOB_BASE_H

#include <wx/panel.h>

class wxBitmapButton;
class wxGauge;
class wxStaticText;

// The layout of one run's panel in the runs window: its label, a progress gauge with a status line
// under it (small, one line, cut with an ellipsis), the pause or resume button and the cancel
// button, in one row on white. The buttons' clicks go to two virtual
// handlers whose bodies here let the event pass. The controls are owned by the panel.
class stkPanelJobBase : public wxPanel {
  public:
    stkPanelJobBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = wxEmptyString);
    // Unbinds the two button handlers.
    ~stkPanelJobBase() override;

  protected:
    wxStaticText* m_labelRun;
    wxGauge* m_gaugeProgress;
    wxStaticText* m_labelStatus;
    wxBitmapButton* m_buttonPauseResume;
    wxBitmapButton* m_buttonCancel;

    virtual void OnPauseResume(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancelRun(wxCommandEvent& event) { event.Skip(); }
};

#endif
