#include "stkBatchRun.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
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

std::atomic<int> g_signal(0);

extern "C" void OnTerminationSignal(int signal) {
    g_signal.store(signal);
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

// Watches for Ctrl-C and SIGTERM while the run lasts and cancels it once.
class SignalWatcher {
  public:
    explicit SignalWatcher(stkRunExecutor& executor) : m_done(false) {
        g_signal.store(0);
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // A second signal ends the process the ordinary way; system calls interrupted by the
        // first one resume.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
        m_thread = std::thread([this, &executor]() {
            while (!m_done.load()) {
                if (g_signal.load() != 0) {
                    std::fprintf(stderr, "\nCancelling the run...\n");
                    executor.Cancel();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    ~SignalWatcher() {
        m_done.store(true);
        m_thread.join();
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }

  private:
    std::atomic<bool> m_done;
    std::thread m_thread;
    struct sigaction m_previousInt;
    struct sigaction m_previousTerm;
};

}  // namespace

int RunFromCommandLine(const stkCommandLineRun& run) {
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
    if (!CheckInputCoordinateSystems(parameters.demPath, parameters.sourcesPath, parameters.reachAnglesPath)) {
        wxLog::FlushActive();
        return BatchFailed;
    }
    if (!run.parameters.IsOk(false)) {
        wxLog::FlushActive();
        return BatchFailed;
    }

    stkRunExecutor::Result result;
    {
        stkConsoleProgress progress;
        stkRunExecutor executor(run.parameters, threadsManager);
        executor.SetProgress(&progress);
        SignalWatcher watcher(executor);
        result = executor.Execute();
    }
    wxLog::FlushActive();

    switch (result) {
        case stkRunExecutor::Completed:
            std::printf("Results are in %s\n", static_cast<const char*>(run.parameters.GetRunOutputDir().utf8_str()));
            return BatchCompleted;
        case stkRunExecutor::Cancelled:
            std::fprintf(stderr, "The run was cancelled: no final file was written.\n");
            return BatchInterrupted;
        case stkRunExecutor::Failed:
        default:
            return BatchFailed;
    }
}
