#include "stkBatchRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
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
#include "run/stkRunAdmission.h"
#include "data/stkGdalErrors.h"
#include "stkConsole.h"
#include "stkConsoleProgress.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

namespace {

// Ctrl-C and SIGTERM received since the handlers were installed, and the first of them; written
// by the handler alone.
std::atomic<int> g_signalsNb(0);
std::atomic<int> g_firstSignal(0);
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

extern "C" void OnTerminationSignal(int signal) {
    int none = 0;
    g_firstSignal.compare_exchange_strong(none, signal);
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

// Runs the executor on a thread of its own while the calling thread, the program's main thread,
// delivers the run's messages (messages logged on other threads wait for it), draws its progress
// and turns the signals received into a cancel: the first one cancels, later ones only say that
// the cancel is under way (the process is never ended half-way, with files half written). A signal
// received before the run started cancels it at once, before it writes anything. cancelled: the
// run was told to cancel.
stkRunExecutor::Result RunWatched(stkRunExecutor& executor, stkConsoleProgress& progress, stkConsole& console,
                                  bool& cancelled) {
    int signalsSeen = 0;
    cancelled = false;
    auto watchSignals = [&]() {
        const int signals = GetBatchSignalsNb();
        if (signals <= signalsSeen) return;
        signalsSeen = signals;
        if (cancelled) {
            console.WriteLine(_("The run is being cancelled."), stkConsole::Warning);
            return;
        }
        cancelled = true;
        console.WriteLine(_("Cancelling the run..."), stkConsole::Warning);
        executor.Cancel();
    };
    watchSignals();

    std::mutex lock;
    std::condition_variable changed;  // the run ended, or a delivery was asked for or made
    bool done = false;
    unsigned long deliveriesAsked = 0;  // guarded by lock
    unsigned long deliveriesMade = 0;   // guarded by lock
    // The run waits here, before its final files take their names, for this thread to deliver what
    // it logged: a run log that could not be written then stops the run.
    executor.SetMessageDelivery([&]() {
        std::unique_lock<std::mutex> guard(lock);
        const unsigned long ticket = ++deliveriesAsked;
        changed.notify_all();
        changed.wait(guard, [&]() { return deliveriesMade >= ticket; });
    });
    stkRunExecutor::Result result = stkRunExecutor::Failed;
    std::thread runner([&]() {
        const stkRunExecutor::Result outcome = executor.Execute();
        std::lock_guard<std::mutex> guard(lock);
        result = outcome;
        done = true;
        changed.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    while (!done) {
        const unsigned long asked = deliveriesAsked;
        guard.unlock();
        watchSignals();
        wxLog::FlushActive();
        progress.Update();
        guard.lock();
        deliveriesMade = asked;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::milliseconds(100),
                         [&]() { return done || deliveriesAsked > deliveriesMade; });
    }
    guard.unlock();
    runner.join();
    executor.SetMessageDelivery(nullptr);
    watchSignals();
    wxLog::FlushActive();
    progress.Finish();
    return result;
}

}  // namespace

void InstallBatchSignalHandlers() {
    g_signalsNb.store(0);
    g_firstSignal.store(0);
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by a signal resume.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void InstallHangUpHandler() {
    struct sigaction previous = {};
    if (sigaction(SIGHUP, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

void RestoreDefaultSignalHandlers() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

int GetBatchSignalsNb() {
    return g_signalsNb.load();
}

int GetFirstSignal() {
    return g_firstSignal.load();
}

void SetBatchStageHookForTests(std::function<void(stkBatchStage)> hook) {
    StageHook() = std::move(hook);
}

namespace {

// The preferences of this run (the stored ones, overridden by the command line, never saved),
// its log level and its threads. Null, with the error logged, when the run cannot have them.
stkThreadsManager* ApplyRunPreferences(const stkCommandLineRun& run) {
    delete stkConfig::Set(LoadPreferencesReadOnly());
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
        return nullptr;
    }
    const long threads = run.threadsNb > 0
                             ? run.threadsNb
                             : stkConfig::ReadLong("/Processing/ThreadsNb", 4, 1, stkThreadsManager::kMaxThreadsNb);
    stkThreadsManager* threadsManager = GetThreadsManager();
    if (!threadsManager) {
        wxLogError(_("The threads manager could not be created."));
        return nullptr;
    }
    threadsManager->SetMaxThreadsNb(static_cast<int>(threads));
    return threadsManager;
}

// The exit code of a run that was admitted, with what the console says of its end.
int ReportResult(stkRunExecutor::Result result, bool runCancelled, const stkCommandLineRun& run,
                 stkConsole& console) {
    // A run whose log could not be written in full has no record of how it went.
    const wxString logFailure = stkLog::GetInstance() ? stkLog::GetInstance()->GetWriteFailure() : wxString();
    if (result == stkRunExecutor::Completed && !logFailure.empty()) {
        wxLogError(_("The run log could not be written in full in %s (%s)."), run.parameters.GetRunOutputDir(),
                   logFailure);
        wxLog::FlushActive();
        result = stkRunExecutor::Failed;
    }

    switch (result) {
        case stkRunExecutor::Completed:
            console.WriteLine(wxString::Format(_("Results are in %s"), run.parameters.GetRunOutputDir()));
            // A cancel that the run was told of says so itself, on the console and in its log.
            if (!runCancelled && GetBatchSignalsNb() > 0) {
                const wxString late = _("The cancel came after the run had completed: its results are complete.");
                console.WriteLine(late, stkConsole::Warning);
                stkLog::LogToRunLogOnly(wxLOG_Warning, late);
                wxLog::FlushActive();
            }
            return BatchCompleted;
        case stkRunExecutor::Cancelled:
            console.WriteLine(_("The run was cancelled: no final file was written."), stkConsole::Warning);
            return BatchInterrupted;
        case stkRunExecutor::Failed:
        default:
            return BatchFailed;
    }
}

}  // namespace

int RunFromCommandLine(const stkCommandLineRun& run, stkConsole& console) {
    console.SetQuiet(run.quiet);
    ReachStage(stkBatchStage::Starting);
    stkThreadsManager* threadsManager = ApplyRunPreferences(run);
    if (!threadsManager) return BatchFailed;

    GDALAllRegister();
    InstallGdalErrorHandler();

    if (GetBatchSignalsNb() > 0) {
        console.WriteLine(_("The run was cancelled before it started: nothing was written."), stkConsole::Warning);
        return BatchInterrupted;
    }
    if (!AdmitRun(run.parameters)) {
        wxLog::FlushActive();
        return BatchFailed;
    }

    ReachStage(stkBatchStage::Checked);
    // The run thread attaches the run log; the log chain that carries it is made here, on the
    // thread that delivers the messages.
    if (stkLog* log = stkLog::GetInstance()) log->Install();

    stkRunExecutor::Result result;
    bool runCancelled = false;
    {
        stkConsoleProgress progress(console);
        stkRunExecutor executor(run.parameters, threadsManager);
        executor.SetCommandLine(run.commandLine);
        // A quiet run shows no progress, and spends no time on counting its propagations.
        if (!run.quiet) executor.SetProgress(&progress);
        result = RunWatched(executor, progress, console, runCancelled);
    }
    ReachStage(stkBatchStage::Ran);
    wxLog::FlushActive();
    return ReportResult(result, runCancelled, run, console);
}
