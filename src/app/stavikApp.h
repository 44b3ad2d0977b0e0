#ifndef STAVIK_APP_H
#define STAVIK_APP_H

#include <wx/app.h>
#include <wx/timer.h>

#include "params/stkParameters.h"

class stkFrameMain;
class wxSingleInstanceChecker;

// The desktop program: start-up, the main loop and clean-up. Created only in window mode (see
// RunDesktop); a run described on the command line never creates it.
class stavikApp : public wxApp {
  public:
    stavikApp();
    ~stavikApp() override;

    // The framework's start on the display. When there is no display to start on, the toolkit's
    // own error is kept quiet: RunDesktop says what to do instead.
    bool Initialize(int& argc, wxChar** argv) override;

    // The start-up sequence: name, per-user folder, single instance, preferences store, log
    // target, log level, worker slots, GDAL drivers, command line, image handlers, fonts, main
    // window. False ends the program at once.
    bool OnInit() override;
    // The main loop, until the main window is gone. The exit code is 0, or 128 plus the number of
    // the signal that ended the program (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
    int OnRun() override;
    int OnExit() override;
    // Safe to run more than once: every step tolerates what an earlier run already released, and
    // the framework's own clean-up runs once (run twice, it removed its idle source twice, and
    // GLib said so with a CRITICAL message at every exit).
    void CleanUp() override;
    void OnFatalException() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    void OnUnhandledException() override;
    bool OnExceptionInMainLoop() override;

    // The main window; null before start-up has created it and once it has been destroyed.
    // Window thread only (other threads use QueueToMainWindow).
    stkFrameMain* GetMainWindow() const;

    // Steps of the start-up and clean-up, in the order OnInit and CleanUp run them.
    // The per-user data folder, private to the user (0700). False when it cannot be created.
    static bool CreateUserDataFolder();
    // False (after the message "Program already running, aborting.") when the same user already
    // runs the program; the instance lock is then not held.
    bool AcquireSingleInstance();
    // Opens the preferences file and makes it the process-wide store.
    static void OpenPreferences();
    // "/LogLevel" (1 to 3, else 2) and "/Processing/ThreadsNb" (1 to the threads manager's
    // maximum, else 4) as stored.
    static int StoredLogLevel();
    static int StoredThreadsNb();
    // Applies both to the log and to the threads manager.
    static void ApplyStoredPreferences();
    // Starts the release-update check of this start, with the settings of the preferences store;
    // a newer release is announced to the main window by a queued stkEVT_UPDATE_STATUS.
    static void StartUpdateCheck();
    // Clean-up without the framework's part: instance lock, background threads (asked to stop,
    // then waited for), threads manager, log, preferences store (flushed).
    void ReleaseProcessObjects();

    // Looks for signals received (SIGINT, SIGTERM, SIGHUP, counted by the handlers that main
    // installed): the first ends the program as the close box does, the run under way cancelled
    // (CloseCancellingRun); a later one only says that the program is ending. Called by a timer
    // on the window thread, so that no window function is ever called from a signal handler.
    void WatchSignals();

  private:
    stkParameters m_batchParameters;  // the parameter set of a run without the window
    bool m_windowMode;                // set once the command line has been accepted
    wxSingleInstanceChecker* m_singleInstanceChecker;  // owned; null when none is held
    bool m_toolkitCleanedUp;          // the framework's own clean-up has run
    wxTimer m_signalWatch;            // WatchSignals, a few times a second
    int m_signalsSeen;
    int m_exitCode;                   // 0, or 128 plus the first signal
};

wxDECLARE_APP(stavikApp);

// Runs the desktop program with its window: creates the application object and hands the
// process to the framework's main loop. Returns the process exit code; without a display to open
// the window on, says so (and that run options run without a window) and returns 2.
int RunDesktop(int argc, char** argv);

// The message given when the window cannot be opened for want of a display.
extern const char* const kNoDisplayMessage;

#endif
