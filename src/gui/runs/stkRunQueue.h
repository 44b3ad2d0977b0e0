#ifndef STK_RUN_QUEUE_H
#define STK_RUN_QUEUE_H

#include <deque>
#include <functional>
#include <mutex>

#include <wx/string.h>
#include <wx/timer.h>

#include "params/stkParameters.h"

class stkDialogClosing;
class stkFrameRuns;
class stkRun;
class stkThreadRun;
class wxCommandEvent;
class wxThreadEvent;
class wxTimerEvent;
class wxWindow;

// The main window's run queue: the runs added with "Add to queue", executed one at a time, in
// queue order, each on its own run thread (stkThreadRun), with their panels in the runs window.
// The run threads reach the window only through the events queued to it (runs/stkEvents.h), which
// the queue handles: progress, end, pause and cancel. The window joins a run thread when its
// finished event comes, and when it closes.
//
// The running run's panel follows the run's progress model (stkRunProgressModel): its gauge the
// share of the work done, its status line the phase under way with its counts, rate and time
// left, read when a progress event comes and every kProgressMilliseconds while the run runs. A
// paused run's panel stands still.
//
// Window thread only, every function here. The run thread is reached under m_runLock alone.
class stkRunQueue {
  public:
    // Starts a run thread; false when it cannot be started.
    using Launcher = std::function<bool(stkThreadRun*)>;

    // window: the main window, borrowed; it receives the run events (bound here on it), parents
    // the questions and outlives the queue. launch: starts a run thread.
    stkRunQueue(wxWindow* window, Launcher launch);
    // A run still running (a window destroyed without being closed) is cancelled and waited for;
    // the queued runs are deleted with their panels, and the dialog of the close goes.
    ~stkRunQueue();

    stkRunQueue(const stkRunQueue&) = delete;
    stkRunQueue& operator=(const stkRunQueue&) = delete;

    // Makes the runs window (a child frame of the main window, not yet shown).
    stkFrameRuns* CreateRunsWindow();
    // The runs window; null before CreateRunsWindow and once the windows are destroyed.
    stkFrameRuns* GetFrameRuns() const { return m_frameRuns; }

    // Queues a run of the parameters, admitted (its run folder claimed), with its panel and the
    // next run id, and starts it when no run is under way. Nothing without a runs window.
    void Add(const stkParameters& parameters);
    // A run thread exists.
    bool IsRunning();

    // The window begins to close: a run under way is let go on to its end (a paused one is
    // resumed), and the dialog of the close, a child of `parent` (or of none), shows which run it
    // waits for. False when no run is under way: nothing to wait for. From now on the end of the
    // run calls `runEnded`, and the queue starts no other run.
    bool WaitAtClose(wxWindow* parent, std::function<void()> runEnded);
    // Cancels the run under way without a question (the dialog of the close says so).
    void CancelRunning();
    // Cancels (or, closing, lets go on) the running run and waits for its thread; deletes it.
    void EndRunThread(bool cancel);
    // Destroys the dialog of the close and the runs window.
    void DestroyWindows();
    // Deletes every queued run with its panel.
    void DeleteQueuedRuns();

    // Shown while the window closes and waits for its run; null otherwise.
    stkDialogClosing* GetDialogClosing() const { return m_dialogClosing; }

    // Between two readings of the running run's progress.
    static const int kProgressMilliseconds = 500;
    // Shows the running run's progress on its panel (and on the dialog of the close) now, unless
    // the run is paused. The timer and the progress events call it.
    void ShowProgress();

    // For the tests: the runs queued, and the run thread (read under GetRunLock).
    size_t GetRunsNb() const { return m_runs.size(); }
    std::recursive_mutex& GetRunLock() { return m_runLock; }
    stkThreadRun* GetRunThread() const { return m_runThread; }

  private:
    void OnRunProgress(wxThreadEvent& event);
    void OnRunFinished(wxThreadEvent& event);
    void OnPauseToggle(wxCommandEvent& event);
    void OnCancelRun(wxCommandEvent& event);
    void OnProgressTimer(wxTimerEvent& event);

    // Pause and resume the running run (m_runLock taken).
    void DoPauseThread();
    void DoResumeThread();
    // Starts the first run of the queue when no run thread exists; a run whose thread cannot be
    // started is removed (with its error) and the next one is tried. Shows the placeholder once
    // the queue is empty. m_runLock held.
    void StartNextRun();
    // Starts a run thread for the run; false (logged) when it cannot be started. m_runLock held.
    bool StartRunThread(stkRun* run);
    // Asks "Do you really want to stop the calculations?" and, on Yes, cancels the run under way
    // when it is still the one of that id. The question's parent is the dialog of the close while
    // it is shown.
    void AskAndCancelRun(int runId);
    // Removes the run from the queue and the runs window and deletes it.
    void RemoveRun(stkRun* run);
    stkRun* FindRun(int runId) const;

    wxWindow* m_window;  // borrowed: the main window
    Launcher m_launch;
    // m_runs is touched by the window thread alone; its first run is the one that runs, or whose
    // thread has ended and whose finished event has not been handled yet.
    std::recursive_mutex m_runLock;  // guards m_runThread and every decision taken on it
    stkThreadRun* m_runThread;       // owned; the running run's thread, null when none
    std::deque<stkRun*> m_runs;      // owned
    int m_nextRunId;
    stkFrameRuns* m_frameRuns;          // owned by the window tree (a child frame); destroyed by DestroyWindows
    stkDialogClosing* m_dialogClosing;  // owned by the window tree; shown while the close waits for a run
    bool m_closing;                     // the window closes: only the run under way still counts
    std::function<void()> m_runEndedAtClose;
    wxTimer m_progressTimer;  // runs while a run thread exists
};

#endif
