#include "stkBatchRun.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include <gdal_priv.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include "base/stkConfig.h"
#include "base/stkLog.h"
#include "base/stkPlatform.h"
#include "data/stkCoordinateSystems.h"
#include "data/stkGdalErrors.h"
#include "stkConsoleProgress.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

namespace {

// Ctrl-C and SIGTERM received since the handlers were installed; written by the handler alone.
std::atomic<int> g_signalsNb(0);
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

extern "C" void OnTerminationSignal(int) {
    g_signalsNb.fetch_add(1);
}

std::function<void(stkBatchStage)>& StageHook() {
    static std::function<void(stkBatchStage)> hook;
    return hook;
}

void ReachStage(stkBatchStage stage) {
    if (StageHook()) StageHook()(stage);
}

// The user preferences as they are on disk, in a store that never writes back: a file
// configuration read from a stream has no file to save to.
wxFileConfig* LoadPreferencesReadOnly() {
    const wxString path = GetUserConfigFilePath();
    if (wxFileName::FileExists(path)) {
        wxFileInputStream stream(path);
        if (stream.IsOk()) return new wxFileConfig(stream);
    }
    wxStringInputStream empty(wxEmptyString);
    return new wxFileConfig(empty);
}

// Turns the signals received while the run lasts into a cancel of the run: the first one
// cancels, later ones only say that the cancel is under way (the process is never ended half-way,
// with files half written).
class SignalWatcher {
  public:
    explicit SignalWatcher(stkRunExecutor& executor) : m_done(false), m_cancelled(false), m_seen(0) {
        // A signal received before the run started cancels it at once, before it writes anything.
        if (GetBatchSignalsNb() > 0) Cancel(executor);
        m_thread = std::thread([this, &executor]() {
            while (!m_done.load()) {
                if (GetBatchSignalsNb() > m_seen) Cancel(executor);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    ~SignalWatcher() {
        m_done.store(true);
        m_thread.join();
    }

    // True once the run was told to cancel.
    bool HasCancelled() const { return m_cancelled.load(); }

  private:
    void Cancel(stkRunExecutor& executor) {
        m_seen = GetBatchSignalsNb();
        if (m_cancelled.exchange(true)) {
            std::fprintf(stderr, "\nThe run is being cancelled.\n");
            return;
        }
        std::fprintf(stderr, "\nCancelling the run...\n");
        executor.Cancel();
    }

    std::atomic<bool> m_done;
    std::atomic<bool> m_cancelled;
    int m_seen;  // signals acted on; the watcher's own
    std::thread m_thread;
};

}  // namespace

void InstallBatchSignalHandlers() {
    g_signalsNb.store(0);
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by a signal resume.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void RestoreDefaultSignalHandlers() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

int GetBatchSignalsNb() {
    return g_signalsNb.load();
}

void SetBatchStageHookForTests(std::function<void(stkBatchStage)> hook) {
    StageHook() = std::move(hook);
}

int RunFromCommandLine(const stkCommandLineRun& run) {
    ReachStage(stkBatchStage::Starting);
    // Preferences of this run: the stored ones, overridden by the command line, never saved.
    delete stkConfig::Set(LoadPreferencesReadOnly());
    if (run.enableNodata) stkConfig::WriteBool("/Output/nodata", true);
    if (run.disableSparse) stkConfig::WriteBool("/Output/sparse", false);
    if (run.disableCompress) stkConfig::WriteBool("/Output/compress", false);

    const long logLevel = run.logLevel > 0 ? run.logLevel : stkConfig::ReadLong("/LogLevel", 2, 1, 3);
    if (stkLog* log = stkLog::GetInstance()) log->SetLogLevel(static_cast<int>(logLevel));

    // Slots are cheap but not free: two thousand million of them ran out of memory. A stored
    // number beyond the bound reads as the default, like any unreadable preference.
    if (run.threadsNb > stkThreadsManager::kMaxThreadsNb) {
        wxLogError(_("The number of threads must be between 1 and %d (--threads-nb %ld)."),
                   stkThreadsManager::kMaxThreadsNb, run.threadsNb);
        wxLog::FlushActive();
        return BatchFailed;
    }
    const long threads = run.threadsNb > 0
                             ? run.threadsNb
                             : stkConfig::ReadLong("/Processing/ThreadsNb", 4, 1, stkThreadsManager::kMaxThreadsNb);
    stkThreadsManager* threadsManager = GetThreadsManager();
    if (!threadsManager) {
        wxLogError(_("The threads manager could not be created."));
        return BatchFailed;
    }
    threadsManager->SetMaxThreadsNb(static_cast<int>(threads));

    GDALAllRegister();
    InstallGdalErrorHandler();

    // Inputs in coordinate systems that the run cannot use are refused before anything is written.
    const stkParameters& parameters = run.parameters;
    if (GetBatchSignalsNb() > 0) {
        std::fprintf(stderr, "The run was cancelled before it started: nothing was written.\n");
        return BatchInterrupted;
    }
    if (!CheckInputCoordinateSystems(parameters.demPath, parameters.sourcesPath, parameters.reachAnglesPath)) {
        wxLog::FlushActive();
        return BatchFailed;
    }
    if (!run.parameters.IsOk(false)) {
        wxLog::FlushActive();
        return BatchFailed;
    }

    ReachStage(stkBatchStage::Checked);

    stkRunExecutor::Result result;
    bool runCancelled = false;
    {
        stkConsoleProgress progress;
        stkRunExecutor executor(run.parameters, threadsManager);
        executor.SetProgress(&progress);
        SignalWatcher watcher(executor);
        result = executor.Execute();
        runCancelled = watcher.HasCancelled();
    }
    ReachStage(stkBatchStage::Ran);
    wxLog::FlushActive();

    switch (result) {
        case stkRunExecutor::Completed:
            std::printf("Results are in %s\n", static_cast<const char*>(run.parameters.GetRunOutputDir().utf8_str()));
            // A cancel that the run was told of says so in its log.
            if (!runCancelled && GetBatchSignalsNb() > 0) {
                std::fprintf(stderr, "The cancel came after the run had completed: its results are complete.\n");
            }
            return BatchCompleted;
        case stkRunExecutor::Cancelled:
            std::fprintf(stderr, "The run was cancelled: no final file was written.\n");
            return BatchInterrupted;
        case stkRunExecutor::Failed:
        default:
            return BatchFailed;
    }
}
