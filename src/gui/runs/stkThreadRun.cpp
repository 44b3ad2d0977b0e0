/*
 * Executes one run on its own joinable thread and lets the window thread steer it. Requests are
 * kept as flags under m_lock and passed to the executor while one is published, so they may come
 * before it exists or after it is gone. Entry publishes the executor, executes the run, withdraws
 * it, stores the result and queues the finished event.
 */
#include "runs/stkThreadRun.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkBackgroundTasks.h"
#include "runs/stkEvents.h"
#include "run/stkRunFolder.h"
#include "runs/stkRunProgressPoster.h"
#include "run/stkThreadsManager.h"

stkThreadRun::stkThreadRun(wxEvtHandler* window, const stkParameters& parameters, int runId)
    : wxThread(wxTHREAD_JOINABLE),
      m_window(window),
      m_parameters(parameters),
      m_runId(runId),
      m_executor(nullptr),
      m_cancelRequested(false),
      m_pauseRequested(false),
      m_result(stkRunExecutor::Failed),
      m_progress(window, runId) {}

// Replays requests made before the executor existed: a run paused in that gap starts paused. A
// null pointer withdraws the executor.
void stkThreadRun::Publish(stkRunExecutor* executor) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_executor = executor;
    if (!m_executor) return;
    if (m_pauseRequested) m_executor->Pause();
    if (m_cancelRequested) m_executor->Cancel();
}

void stkThreadRun::Cancel() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cancelRequested = true;
    // Cancelling ends a pause too, so IsRunPaused turns false.
    m_pauseRequested = false;
    if (m_executor) m_executor->Cancel();
}

void stkThreadRun::PauseRun() {
    std::lock_guard<std::mutex> guard(m_lock);
    // A cancelled run is not held again.
    if (m_cancelRequested) return;
    m_pauseRequested = true;
    if (m_executor) m_executor->Pause();
}

void stkThreadRun::ResumeRun() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pauseRequested = false;
    if (m_executor) m_executor->Resume();
}

bool stkThreadRun::IsRunPaused() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pauseRequested;
}

bool stkThreadRun::IsCancelRequested() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cancelRequested;
}

// Asks the executor itself, whereas IsRunPaused reports only the request; false without a
// published executor.
bool stkThreadRun::IsRunHeld() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_executor && m_executor->IsHeld();
}

wxThread::ExitCode stkThreadRun::Entry() {
    // The application stops and waits for this thread before it deletes the threads manager and
    // the log; stopping it cancels the run.
    stkBackgroundTask task([this]() { Cancel(); });

    stkRunExecutor::Result result = stkRunExecutor::Failed;
    if (stkThreadsManager* threadsManager = GetThreadsManager()) {
        stkRunExecutor executor(m_parameters, threadsManager);
        executor.SetProgress(&m_progress);
        Publish(&executor);
        result = executor.Execute();
        // Must come before the executor is destroyed at the end of this block: Cancel, PauseRun
        // and ResumeRun would otherwise call a dead object.
        Publish(nullptr);
        // The executor goes here, and with it the run's manager, tiles, datasets and results.
    } else {
        wxLogError(_("The run %s cannot start: the program is ending."), m_parameters.runName);
        stkRunFolder::Abandon(m_parameters);
    }
    // Stored before the event is queued, so the result is in place when the window handles it.
    m_result.store(result);

    wxThreadEvent* finished = new wxThreadEvent(stkEVT_RUN_FINISHED, wxID_ANY);  // owned by the queue
    finished->SetInt(m_runId);
    finished->SetExtraLong(static_cast<long>(result));
    wxQueueEvent(m_window, finished);
    return reinterpret_cast<ExitCode>(result == stkRunExecutor::Completed ? 0 : 1);
}
