#ifndef STK_THREAD_RUN_H
#define STK_THREAD_RUN_H

#include <atomic>
#include <mutex>

#include <wx/thread.h>

#include "params/stkParameters.h"
#include "run/stkRunExecutor.h"
#include "runs/stkRunProgressPoster.h"

class wxEvtHandler;

// Executes one queued run away from the window thread, through the same run sequence as the
// batch run (stkRunExecutor): run log, datasets, propagations manager, run loop, final files, and
// the last lines of the run log that say how it ended. It never calls a window function: it
// queues stkEVT_RUN_PROGRESS events while the run goes, and stkEVT_RUN_FINISHED, with its run id
// and the run's result, as its last act.
//
// A joinable thread owned by the window that starts it: the window joins it (Wait) and deletes
// it when it handles the finished event, or when it closes. Everything the run made (the manager
// with its tiles, datasets and results) is deleted on this thread before the finished event goes,
// with no window lock held.
class stkThreadRun : public wxThread {
  public:
    // window: receives the run's events; borrowed, it joins this thread before it is destroyed.
    // The parameters are copied; their run folder is claimed (AdmitRun) and is given
    // up when the run ends.
    stkThreadRun(wxEvtHandler* window, const stkParameters& parameters, int runId);

    int GetRunId() const { return m_runId; }

    // Cancels the run. Any thread; a cancel that comes before the run has started is kept and
    // honoured as soon as it starts; a paused run is let go to see it.
    void Cancel();
    // Holds the run at its next safe point, or lets it go on. Any thread; asked for before the run
    // has started, a pause holds it at its first tile.
    void PauseRun();
    void ResumeRun();
    // The pause asked for, as it stands. Any thread.
    bool IsRunPaused() const;
    // The run was told to cancel. Any thread.
    bool IsCancelRequested() const;
    // True while the run thread is held at a safe point. Any thread.
    bool IsRunHeld() const;

    // The run's progress, told by the run and read by the window (Take). Any thread; it lives as
    // long as this thread object.
    const stkRunProgressModel& GetProgress() const { return m_progress; }

    // How the run ended; Failed until it has. Read after the finished event.
    stkRunExecutor::Result GetResult() const { return m_result.load(); }

  protected:
    ExitCode Entry() override;

  private:
    // Makes the executor reachable by Cancel and the pause (null: no longer) and hands it what was
    // asked for before it existed.
    void Publish(stkRunExecutor* executor);

    wxEvtHandler* m_window;  // borrowed
    const stkParameters m_parameters;
    const int m_runId;
    mutable std::mutex m_lock;     // guards the three fields below; taken before the executor's own lock
    stkRunExecutor* m_executor;    // borrowed: lives in Entry while published
    bool m_cancelRequested;
    bool m_pauseRequested;
    std::atomic<stkRunExecutor::Result> m_result;
    stkRunProgressPoster m_progress;  // told by the run's threads
};

#endif
