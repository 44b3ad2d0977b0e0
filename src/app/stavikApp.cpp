#include "stavikApp.h"

#include <csignal>
#include <cstdio>

#include <gdal_priv.h>
#include <wx/cmdline.h>
#include <wx/filefn.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "base/stkBackgroundTasks.h"
#include "base/stkConfig.h"
#include "base/stkLog.h"
#include "base/stkPlatform.h"
#include "run/stkThreadsManager.h"
#include "stkBatchRun.h"
#include "stkCommandLine.h"
#include "stkFonts.h"
#include "stkFrameMain.h"
#include "stkLogGui.h"
#include "stkMainWindow.h"
#include "stkResourcePaths.h"
#include "stkUpdateChecker.h"
#include "stkUpdateOffer.h"

stavikApp& wxGetApp() {
    return *static_cast<stavikApp*>(wxApp::GetInstance());
}

const char* const kNoDisplayMessage =
    "No display: Stavik's window cannot be opened here (DISPLAY is unset or its display cannot be reached). "
    "Run options on the command line run a study without a window (see --help).";

namespace {

// Set when the framework could not start on a display. Window thread (the only one then).
bool g_noDisplay = false;

// How often the window thread looks for the signals received.
const int kSignalWatchMs = 100;

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// The application factory. Registered only when the window mode is chosen: a run described on the
// command line must not create a window application, which needs a display.
wxAppConsole* CreateStavikApp() {
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "stavik");
    return new stavikApp();
}

}  // namespace

int RunDesktop(int argc, char** argv) {
    g_noDisplay = false;
    wxApp::SetInitializerFunction(CreateStavikApp);
    const int code = wxEntry(argc, argv);
    if (g_noDisplay) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return BatchUsageError;
    }
    return code;
}

bool stavikApp::Initialize(int& argc, wxChar** argv) {
    bool started = false;
    {
        wxLogNull quiet;
        started = wxApp::Initialize(argc, argv);
    }
    if (!started) g_noDisplay = true;
    return started;
}

stavikApp::stavikApp()
    : m_windowMode(false),
      m_singleInstanceChecker(nullptr),
      m_toolkitCleanedUp(false),
      m_signalsSeen(0),
      m_exitCode(0) {}

stavikApp::~stavikApp() = default;

bool stavikApp::CreateUserDataFolder() {
    const wxString folder = GetUserDataFolder();
    if (wxFileName::DirExists(folder)) return true;
    // The preferences and the instance lock are the user's own business.
    return wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
}

bool stavikApp::AcquireSingleInstance() {
    m_singleInstanceChecker = new wxSingleInstanceChecker();
    // One lock per user, kept in the user's own data folder.
    const wxString name = wxString::Format("Stavik-%s", wxGetUserId());
    if (!m_singleInstanceChecker->Create(name, GetUserDataFolder())) {
        // No lock can be taken (an unwritable folder): the program starts without one rather
        // than claiming that another copy runs.
        delete m_singleInstanceChecker;
        m_singleInstanceChecker = nullptr;
        return true;
    }
    if (!m_singleInstanceChecker->IsAnotherRunning()) return true;
    wxMessageBox(_("Program already running, aborting."), _("Message"), wxOK | wxCENTRE);
    delete m_singleInstanceChecker;
    m_singleInstanceChecker = nullptr;
    return false;
}

void stavikApp::OpenPreferences() {
    const wxString path = GetUserConfigFilePath();
    if (!wxFileName::DirExists(wxFileName(path).GetPath())) {
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
    }
    wxFileConfig* config = new wxFileConfig("Stavik", wxEmptyString, path, wxEmptyString,
                                            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR);  // owned by the framework
    delete stkConfig::Set(config);
}

int stavikApp::StoredLogLevel() {
    return static_cast<int>(stkConfig::ReadLong("/LogLevel", 2, 1, 3));
}

int stavikApp::StoredThreadsNb() {
    return static_cast<int>(stkConfig::ReadLong("/Processing/ThreadsNb", 4, 1, stkThreadsManager::kMaxThreadsNb));
}

void stavikApp::ApplyStoredPreferences() {
    stkLog::SetLogLevel(StoredLogLevel());
    if (stkThreadsManager* threadsManager = GetThreadsManager()) {
        threadsManager->SetMaxThreadsNb(StoredThreadsNb());
    }
}

bool stavikApp::OnInit() {
    SetAppName("Stavik");
    // Paths of data files are resolved against the folder the program started in.
    SetStartupFolder(wxGetCwd());
    stkBackgroundTasks::Reopen();

    CreateUserDataFolder();  // a failure leaves every preference at its default
    m_batchParameters = stkParameters();
    m_windowMode = false;

    if (!AcquireSingleInstance()) return false;

    OpenPreferences();
    delete wxLog::SetActiveTarget(new stkLogGui());
    // The run logs are chained in front of the window log target here, on the window thread, not
    // by the first run thread.
    if (stkLog* log = stkLog::GetInstance()) log->Install();
    ApplyStoredPreferences();
    GDALAllRegister();

    if (!wxApp::OnInit()) {
        CleanUp();
        return false;
    }

    wxInitAllImageHandlers();
    RegisterFonts(FindFontsFolder(GetStartupFolder()));

    stkFrameMain* mainWindow = new stkFrameMain(nullptr);  // owned by the framework, as every top-level window
    SetMainWindow(mainWindow);
    mainWindow->Init();
    mainWindow->Show();
    SetTopWindow(mainWindow);

    m_signalWatch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { WatchSignals(); });
    m_signalWatch.Start(kSignalWatchMs);
    WatchSignals();
    return true;
}

void stavikApp::WatchSignals() {
    const int signals = GetBatchSignalsNb();
    if (signals <= m_signalsSeen) return;
    const bool first = m_signalsSeen == 0;
    m_signalsSeen = signals;
    if (first) {
        m_exitCode = 128 + GetFirstSignal();
        std::fprintf(stderr, "%s\n",
                     static_cast<const char*>(
                         wxString::Format(_("Stavik received %s: it cancels the run under way, if any, and ends."),
                                          SignalName(GetFirstSignal()))
                             .utf8_str()));
        if (stkFrameMain* main = GetMainWindow()) main->CloseCancellingRun();
    }
    // The signals after the first change nothing: the program is ending already.
    if (!first || signals > 1) {
        std::fprintf(stderr, "%s\n",
                     static_cast<const char*>(_("Stavik is already ending: the run under way is being cancelled.").utf8_str()));
    }
}

void stavikApp::OnInitCmdLine(wxCmdLineParser& parser) {
    DescribeCommandLine(parser);
}

bool stavikApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    m_windowMode = true;
    StartUpdateCheck();
    return true;
}

void stavikApp::StartUpdateCheck() {
    stkUpdateChecker* checker = new stkUpdateChecker(stkUpdateSettings::FromPreferences());  // owned by the process
    delete SetUpdateChecker(checker);
    // The answer comes on the check's thread, maybe before the main window exists (the Help menu
    // still offers the release then) or after it is gone (then it is dropped).
    checker->CheckUpdates([]() { AnnounceNewRelease(); });
}

int stavikApp::OnRun() {
    if (!m_windowMode) return 1;
    const int code = wxApp::OnRun();
    m_signalWatch.Stop();
    return m_exitCode != 0 ? m_exitCode : code;
}

int stavikApp::OnExit() {
    CleanUp();
    return 0;
}

void stavikApp::ReleaseProcessObjects() {
    if (m_singleInstanceChecker) {
        // Its lock may be gone (a cleaned temporary folder, a deleted HOME): the failure to remove it
        // goes to the standard error, not to a message box that would hold the exit, one asked
        // for by a signal included, until somebody answers it.
        wxLogStderr toStderr;
        wxLog* previous = wxLog::SetActiveTarget(&toStderr);
        delete m_singleInstanceChecker;
        m_singleInstanceChecker = nullptr;
        wxLog::SetActiveTarget(previous);
    }
    // A run thread or the release check may still use the threads manager and the log.
    stkBackgroundTasks::StopAllAndWait();
    delete SetUpdateChecker(nullptr);
    DeleteThreadsManager();
    stkLog::DeleteInstance();
    stkConfig::Flush();
    delete stkConfig::Set(nullptr);
}

void stavikApp::CleanUp() {
    m_signalWatch.Stop();
    ReleaseProcessObjects();
    if (m_toolkitCleanedUp) return;
    m_toolkitCleanedUp = true;
    wxApp::CleanUp();
}

bool stavikApp::OnExceptionInMainLoop() {
    wxLogError(_("An exception occured."));
    CleanUp();
    return false;
}

void stavikApp::OnFatalException() {
    wxLogError(_("A fatal exception occured."));
    CleanUp();
}

void stavikApp::OnUnhandledException() {
    wxLogError(_("An unhandled exception occured."));
    CleanUp();
}

stkFrameMain* stavikApp::GetMainWindow() const {
    return static_cast<stkFrameMain*>(::GetMainWindow());
}
