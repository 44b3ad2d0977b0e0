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

    long logLevel = run.logLevel > 0 ? run.logLevel : stkConfig::ReadLong("/LogLevel", 2);
    if (logLevel < 1 || logLevel > 3) logLevel = 2;
    if (stkLog* log = stkLog::GetInstance()) log->SetLogLevel(static_cast<int>(logLevel));

    long threads = run.threadsNb > 0 ? run.threadsNb : stkConfig::ReadLong("/Processing/ThreadsNb", 4);
    if (threads < 1) threads = 4;
    stkThreadsManager* threadsManager = GetThreadsManager();
    if (!threadsManager) {
        wxLogError(_("The threads manager could not be created."));
        return BatchFailed;
    }
    threadsManager->SetMaxThreadsNb(static_cast<int>(threads));

    GDALAllRegister();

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
