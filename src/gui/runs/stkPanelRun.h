#ifndef STK_PANEL_RUN_H
#define STK_PANEL_RUN_H

#include "runs/stkPanelJobBase.h"

// The panel of one queued run: its name, its progress and its buttons. The buttons only queue
// stkEVT_RUN_PAUSE_TOGGLE and stkEVT_RUN_CANCEL, with the run id, to the main window; the main
// window decides. Window thread only.
class stkPanelRun : public stkPanelJobBase {
  public:
    stkPanelRun(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, const wxString& name = wxEmptyString);

    // The run id the buttons' events carry; -1 until set. (Not wxWindow's SetId: the window
    // identifier stays as it is.)
    void SetRunId(int runId) { m_runId = runId; }
    int GetRunId() const { return m_runId; }
    void SetRunLabel(const wxString& label);
    // 0 to 100.
    void SetProgress(int percent);
    int GetProgress() const;
    // The line under the gauge: the phase of the run under way ("Propagations: 1200 of 5000
    // (24%), 310/s, about 12 s left, tile 3/16").
    void SetStatus(const wxString& status);
    wxString GetStatus() const;
    // The pause picture on the enabled pause button: the run runs.
    void SetRunning();
    // The resume picture on the enabled pause button: the run is paused.
    void SetPaused();

  protected:
    void OnPauseResume(wxCommandEvent& event) override;
    void OnCancelRun(wxCommandEvent& event) override;

  private:
    int m_runId;
};

#endif
