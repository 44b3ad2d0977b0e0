#ifndef STK_FRAME_RUNS_H
#define STK_FRAME_RUNS_H

#include "runs/stkFrameRunsBase.h"

class stkPanelRun;

// The runs window: one run panel per queued run, in queue order, or the placeholder when the
// queue is empty. The main window owns the queue and tells this window what to show; the user
// cannot close it (it goes with the main window). Window thread only.
class stkFrameRuns : public stkFrameRunsBase {
  public:
    explicit stkFrameRuns(wxWindow* parent);

    // A new, empty run panel placed last; owned by the window tree, destroyed by its run.
    stkPanelRun* AddRunPanel();
    // Detaches the first run panel (its run destroys it).
    void RemoveFirstRunPanel();
    // Hides and detaches the panel of that run id (its run destroys it).
    void RemoveRunPanel(int runId);
    void ShowPlaceholder();

    // The run panels, in queue order.
    int GetRunPanelsNb() const;
    stkPanelRun* GetRunPanel(int index) const;
    bool IsPlaceholderShown() const;

  private:
    void OnClose(wxCloseEvent& event);
    // Lays out the column of panels and the window, and repaints.
    void Relayout();

    wxDECLARE_EVENT_TABLE();
};

#endif
