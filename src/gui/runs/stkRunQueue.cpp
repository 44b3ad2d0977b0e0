#include "runs/stkRunQueue.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include "run/stkRunFolder.h"
#include "run/stkRunProgressModel.h"
#include "runs/stkEvents.h"
#include "runs/stkFrameRuns.h"
#include "runs/stkPanelRun.h"
#include "runs/stkRun.h"
#include "runs/stkThreadRun.h"
#include "stkDialogClosing.h"

stkRunQueue::stkRunQueue(wxWindow* window, Launcher launch)
    : m_window(window),
      m_launch(std::move(launch)),
      m_runThread(nullptr),
      m_nextRunId(0),
      m_frameRuns(nullptr),
      m_dialogClosing(nullptr),
      m_closing(false) {
    m_window->Bind(stkEVT_RUN_PROGRESS, &stkRunQueue::OnRunProgress, this);
    m_window->Bind(stkEVT_RUN_FINISHED, &stkRunQueue::OnRunFinished, this);
    m_window->Bind(stkEVT_RUN_CANCEL, &stkRunQueue::OnCancelRun, this);
    m_window->Bind(stkEVT_RUN_PAUSE_TOGGLE, &stkRunQueue::OnPauseToggle, this);
    m_progressTimer.Bind(wxEVT_TIMER, &stkRunQueue::OnProgressTimer, this);
}

stkRunQueue::~stkRunQueue() {
    m_progressTimer.Stop();
    // A window destroyed without being closed, or while its close waits (an exception hook, a
    // test), must not leave a run thread sending events to it.
    EndRunThread(true);
    DeleteQueuedRuns();
    if (m_dialogClosing) {
        // Before the window's children go: it gives the input of the other windows back.
        delete m_dialogClosing;
        m_dialogClosing = nullptr;
    }
    m_window->Unbind(stkEVT_RUN_PROGRESS, &stkRunQueue::OnRunProgress, this);
    m_window->Unbind(stkEVT_RUN_FINISHED, &stkRunQueue::OnRunFinished, this);
    m_window->Unbind(stkEVT_RUN_CANCEL, &stkRunQueue::OnCancelRun, this);
    m_window->Unbind(stkEVT_RUN_PAUSE_TOGGLE, &stkRunQueue::OnPauseToggle, this);
}

stkFrameRuns* stkRunQueue::CreateRunsWindow() {
    m_frameRuns = new stkFrameRuns(m_window);  // owned by the window tree; destroyed by DestroyWindows
    return m_frameRuns;
}

void stkRunQueue::Add(const stkParameters& parameters) {
    if (!m_frameRuns) {
        // Nowhere to show it: the run is not queued and its folder is given back.
        stkRunFolder::Abandon(parameters);
        return;
    }
    stkRun* run = new stkRun(parameters, m_frameRuns->AddRunPanel(), m_nextRunId++);  // owned by m_runs
    m_runs.push_back(run);
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (!m_runThread) StartNextRun();
}

bool stkRunQueue::IsRunning() {
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    return m_runThread != nullptr;
}

bool stkRunQueue::StartRunThread(stkRun* run) {
    stkThreadRun* thread = new stkThreadRun(m_window, run->GetParameters(), run->GetId());  // owned as m_runThread
    m_runThread = thread;
    if (!m_launch(thread)) {
        wxLogError(_("Can't create the run thread!"));
        m_runThread = nullptr;
        delete thread;  // never started: nothing to wait for
        return false;
    }
    // The run thread holds the run folder from now on.
    run->SetHandedOver();
    run->SetRunning();
    if (!m_progressTimer.IsRunning()) m_progressTimer.Start(kProgressMilliseconds);
    m_window->Refresh();
    return true;
}

void stkRunQueue::StartNextRun() {
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    // The queue never stands still: a run that cannot start goes, and the next one is tried.
    while (!m_runThread && !m_runs.empty()) {
        if (StartRunThread(m_runs.front())) return;
        RemoveRun(m_runs.front());
    }
    if (m_runs.empty() && m_frameRuns) m_frameRuns->ShowPlaceholder();
}

stkRun* stkRunQueue::FindRun(int runId) const {
    for (stkRun* run : m_runs) {
        if (run->GetId() == runId) return run;
    }
    return nullptr;
}

void stkRunQueue::RemoveRun(stkRun* run) {
    const bool first = !m_runs.empty() && m_runs.front() == run;
    m_runs.erase(std::remove(m_runs.begin(), m_runs.end(), run), m_runs.end());
    if (m_frameRuns) {
        if (first) {
            m_frameRuns->RemoveFirstRunPanel();
        } else {
            m_frameRuns->RemoveRunPanel(run->GetId());
        }
    }
    delete run;
}

void stkRunQueue::DeleteQueuedRuns() {
    while (!m_runs.empty()) {
        stkRun* run = m_runs.back();
        m_runs.pop_back();
        delete run;  // destroys its panel
    }
}

void stkRunQueue::OnRunProgress(wxThreadEvent& event) {
    // The event tells the tiles reached; the panel shows the work done, from the run's model.
    if (m_runs.empty() || m_runs.front()->GetId() != event.GetExtraLong()) return;
    ShowProgress();
}

void stkRunQueue::OnProgressTimer(wxTimerEvent& event) {
    if (!IsRunning()) {
        m_progressTimer.Stop();
        return;
    }
    ShowProgress();
}

void stkRunQueue::ShowProgress() {
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (!m_runThread || m_runs.empty() || m_runs.front()->GetId() != m_runThread->GetRunId()) return;
    // The batches already handed out finish while the run is held: what the panel showed when the
    // run was paused stands until it is resumed.
    if (m_runThread->IsRunPaused()) return;
    const stkRunProgressModel::Snapshot progress = m_runThread->GetProgress().Take();
    const int percent = progress.GetPercent();
    m_runs.front()->SetProgress(percent);
    const wxString line = stkRunProgressModel::DescribeLine(progress);
    // Between two phases the last line stays.
    if (!line.empty()) m_runs.front()->SetStatus(line);
    if (m_dialogClosing) m_dialogClosing->SetProgress(percent);
}

void stkRunQueue::OnRunFinished(wxThreadEvent& event) {
    const int runId = event.GetInt();

    // The window forgets the ended thread at once, so that a run added from now on starts.
    stkThreadRun* ended = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        if (m_runThread && m_runThread->GetRunId() == runId) {
            ended = m_runThread;
            m_runThread = nullptr;
        }
    }
    // The thread has queued this event as its last act: the wait is immediate. No lock is held:
    // nothing the window locks is needed by the thread.
    if (ended) {
        ended->Wait();
        delete ended;
    }
    // The lines the ended run logged on its thread wait for the window thread; they reach that
    // run's log now, before the next run opens its own. (Error lines may show message boxes:
    // no lock held.)
    wxLog::FlushActive();
    if (m_closing) {
        // The run that the close waited for has ended.
        if (ended && m_runEndedAtClose) m_runEndedAtClose();
        return;
    }

    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (!m_runs.empty() && m_runs.front()->GetId() == runId) {
        m_runs.front()->SetProgress(100);
        RemoveRun(m_runs.front());
    }
    if (!m_runThread) StartNextRun();
}

void stkRunQueue::DoPauseThread() {
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (m_runThread) m_runThread->PauseRun();
}

void stkRunQueue::DoResumeThread() {
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (m_runThread) m_runThread->ResumeRun();
}

void stkRunQueue::OnPauseToggle(wxCommandEvent& event) {
    if (m_closing) return;
    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (m_runs.empty() || !m_runThread || m_runThread->GetRunId() != event.GetInt()) return;
    if (m_runThread->IsRunPaused()) {
        DoResumeThread();
    } else {
        DoPauseThread();
    }
    if (m_runThread->IsRunPaused()) {
        m_runs.front()->SetPaused();
        m_runs.front()->SetStatus(_("Paused"));
    } else {
        m_runs.front()->SetRunning();
        ShowProgress();
    }
}

void stkRunQueue::OnCancelRun(wxCommandEvent& event) {
    const int runId = event.GetInt();
    bool running = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        running = m_runThread && m_runThread->GetRunId() == runId;
    }
    if (running) {
        AskAndCancelRun(runId);
        return;
    }
    // A run waiting for its turn goes at once, without a question (a closing window drops them
    // all itself).
    if (m_closing) return;
    if (stkRun* run = FindRun(runId)) {
        RemoveRun(run);
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        if (!m_runThread) StartNextRun();
    }
}

void stkRunQueue::AskAndCancelRun(int runId) {
    // No lock while the question is open.
    wxWindow* parent = m_dialogClosing ? static_cast<wxWindow*>(m_dialogClosing) : m_window;
    wxMessageDialog ask(parent, _("Do you really want to stop the calculations?"), _("Cancel run"),
                        wxYES_NO | wxCENTRE);
    if (ask.ShowModal() != wxID_YES) return;

    std::lock_guard<std::recursive_mutex> guard(m_runLock);
    if (!m_runThread || m_runThread->GetRunId() != runId) return;
    if (m_runThread->IsRunPaused()) {
        DoResumeThread();
        if (stkRun* run = FindRun(runId)) run->SetRunning();
    }
    // The run ends soon; its finished event removes it from the queue (or ends the close).
    m_runThread->Cancel();
    if (m_dialogClosing) m_dialogClosing->SetCancelling();
}

void stkRunQueue::EndRunThread(bool cancel) {
    stkThreadRun* thread = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        thread = m_runThread;
        if (!thread) return;
        if (cancel) {
            thread->Cancel();
        } else {
            // A paused run would never end: it is let go and waited for.
            thread->ResumeRun();
        }
    }
    // Never with the lock held: the wait can be long.
    thread->Wait();
    {
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        m_runThread = nullptr;
    }
    delete thread;
    wxLog::FlushActive();
}

bool stkRunQueue::WaitAtClose(wxWindow* parent, std::function<void()> runEnded) {
    m_closing = true;
    m_runEndedAtClose = std::move(runEnded);
    stkRun* running = nullptr;
    bool cancelling = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        if (m_runThread) {
            // The run goes on to its end; a paused run would never end.
            m_runThread->ResumeRun();
            cancelling = m_runThread->IsCancelRequested();
            running = FindRun(m_runThread->GetRunId());
        }
    }
    if (!running) return false;
    // The window goes on handling its events (painting, the run's progress and end) while it
    // waits: the run's finished event ends the close.
    m_dialogClosing = new stkDialogClosing(parent, running->GetParameters().runName, running->GetId(),
                                           running->GetPanel() ? running->GetPanel()->GetProgress() : 0);
    if (cancelling) m_dialogClosing->SetCancelling();
    m_dialogClosing->Show();
    return true;
}

void stkRunQueue::CancelRunning() {
    {
        std::lock_guard<std::recursive_mutex> guard(m_runLock);
        if (m_runThread) m_runThread->Cancel();
    }
    if (m_dialogClosing) m_dialogClosing->SetCancelling();
}

void stkRunQueue::DestroyWindows() {
    if (m_dialogClosing) {
        m_dialogClosing->Destroy();
        m_dialogClosing = nullptr;
    }
    if (m_frameRuns) {
        m_frameRuns->Destroy();
        m_frameRuns = nullptr;
    }
}
