#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/utils.h>

#include "ChildCheck.h"
#include "DialogAnswerer.h"
#include "TestHelpers.h"
#include "TestWait.h"
#include "base/stkBackgroundTasks.h"
#include "base/stkConfig.h"
#include "base/stkLog.h"
#include "base/stkPlatform.h"
#include "run/stkThreadsManager.h"
#include "stavikApp.h"
#include "stkFonts.h"
#include "stkFrameMain.h"
#include "stkLogGui.h"
#include "stkMainWindow.h"

extern char** environ;

namespace {

// A preferences store made from the text of a preferences file; it is the process-wide store
// while the object lives.
class StoredPreferences {
  public:
    explicit StoredPreferences(const std::string& text) {
        wxStringInputStream stream(wxString::FromUTF8(text));
        delete stkConfig::Set(new wxFileConfig(stream));
    }
    ~StoredPreferences() { delete stkConfig::Set(nullptr); }
};

int Mode(const wxString& path) {
    struct stat info;
    if (stat(path.utf8_str(), &info) != 0) return -1;
    return info.st_mode & 0777;
}

void Touch(const std::string& path) {
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    stktest::WriteFileBytes(path, "not a font");
}

// From now on a CRITICAL message of GLib or GTK aborts the process (as G_DEBUG=fatal-criticals
// would from its start).
void MakeToolkitCriticalsFatal() {
    using SetAlwaysFatal = int (*)(int);
    const int kCritical = 1 << 3;  // G_LOG_LEVEL_CRITICAL
    if (auto setAlwaysFatal = reinterpret_cast<SetAlwaysFatal>(dlsym(RTLD_DEFAULT, "g_log_set_always_fatal"))) {
        setAlwaysFatal(kCritical);
    }
}

}  // namespace

TEST(StartUp, StoredLogLevelAndWorkerSlotsFallBackOnTheirDefaults) {
    struct Case {
        const char* file;
        int logLevel;
        wxLogLevel wxLevel;
        int threads;
    };
    const std::vector<Case> cases = {
        {"", 2, wxLOG_Message, 4},
        {"LogLevel=0\n[Processing]\nThreadsNb=0\n", 2, wxLOG_Message, 4},
        {"LogLevel=4\n[Processing]\nThreadsNb=-3\n", 2, wxLOG_Message, 4},
        {"LogLevel=7\n[Processing]\nThreadsNb=eight\n", 2, wxLOG_Message, 4},
        {"LogLevel=verbose\n[Processing]\nThreadsNb=12\n", 2, wxLOG_Message, 12},
        {"LogLevel=1\n[Processing]\nThreadsNb=1\n", 1, wxLOG_Error, 1},
        {"LogLevel=3\n[Processing]\nThreadsNb=6\n", 3, wxLOG_Info, 6},
        {"LogLevel=2\n[Processing]\nThreadsNb=5000\n", 2, wxLOG_Message, 4},
    };
    const wxLogLevel previous = wxLog::GetLogLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        StoredPreferences preferences(c.file);
        EXPECT_EQ(stavikApp::StoredLogLevel(), c.logLevel);
        EXPECT_EQ(stavikApp::StoredThreadsNb(), c.threads);
        stavikApp::ApplyStoredPreferences();
        EXPECT_EQ(wxLog::GetLogLevel(), c.wxLevel);
        EXPECT_EQ(GetThreadsManager()->GetMaxThreadsNb(), c.threads);
    }
    wxLog::SetLogLevel(previous);
    GetThreadsManager()->SetMaxThreadsNb(4);
}

TEST(StartUp, UserDataFolderIsPrivateToTheUser) {
    // Fresh HOME: neither ~/.config nor its Stavik folder exists yet.
    const mode_t previous = umask(0);  // even with a permissive umask
    ASSERT_TRUE(stavikApp::CreateUserDataFolder());
    umask(previous);
    EXPECT_EQ(Mode(GetUserDataFolder()), 0700);
    EXPECT_EQ(Mode(GetUserRoamingFolder()), 0700);
    EXPECT_TRUE(stavikApp::CreateUserDataFolder());  // there already
}

TEST(StartUp, FontsFolderIsTheFirstThatHoldsRobotoRegular) {
    // The working directory at start-up is "a/b" of each tree.
    struct Case {
        const char* what;
        std::vector<std::string> regularFiles;  // relative to the root
        std::string expected;                   // relative to the root; empty: none
        bool withSystem;
    };
    const std::vector<Case> cases = {
        {"two levels up wins over the working directory", {"fonts", "a/b/fonts"}, "fonts", false},
        {"one level up", {"a/fonts", "a/b/fonts"}, "a/fonts", false},
        {"the working directory", {"a/b/fonts"}, "a/b/fonts", false},
        {"a fonts folder without Roboto-Regular.ttf does not count", {"elsewhere"}, "", false},
        {"the system's Roboto as the fallback", {"system"}, "system", true},
        {"a local folder before the system's", {"a/fonts", "system"}, "a/fonts", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stktest::TempDir tree;
        wxFileName::Mkdir(tree.File("a/b"), 0755, wxPATH_MKDIR_FULL);
        for (const std::string& folder : c.regularFiles) Touch(tree.File(folder + "/Roboto-Regular.ttf"));
        wxFileName::Mkdir(tree.File("a/b/fonts"), 0755, wxPATH_MKDIR_FULL);  // may stay empty
        const wxString found = FindFontsFolder(tree.File("a/b"), c.withSystem ? tree.File("system") : wxString());
        const wxString expected = c.expected.empty() ? wxString() : wxString(tree.File(c.expected));
        EXPECT_EQ(found, expected);
    }
}

TEST(StartUp, FontsThatCannotBeRegisteredAreIgnoredWithoutAMessage) {
    stktest::TempDir folder;
    Touch(folder.File("Roboto-Regular.ttf"));  // not a font
    stktest::LogCapture log;
    stktest::DialogAnswerer dialogs;
    RegisterFonts(folder.Path());
    RegisterFonts(folder.File("missing"));
    RegisterFonts(wxEmptyString);
    wxLog::FlushActive();
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

TEST(StartUp, SecondInstanceOfTheSameUserIsRefusedAndLeavesTheFirstAlone) {
    // The first instance: the program itself, in this process's HOME and on its display.
    char* args[] = {const_cast<char*>(STK_STAVIK_EXECUTABLE), nullptr};
    pid_t first = 0;
    ASSERT_EQ(posix_spawn(&first, STK_STAVIK_EXECUTABLE, nullptr, nullptr, args, environ), 0);
    // The first instance goes however the test ends: left running, it would outlive the test's
    // HOME and keep the test's output open.
    struct Ended {
        pid_t pid;
        ~Ended() {
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } ended{first};
    const wxString lock = GetUserDataFolder() + wxString::Format("Stavik-%s", wxGetUserId());
    // As long as the first instance works at its start (a loaded machine may take long). The
    // lock is taken once it holds the instance's process id: the file is made empty and written
    // after, and a second instance that finds it empty takes it for the stale lock of a crashed one.
    ASSERT_TRUE(stktest::WaitUntil(
        [&lock]() {
            struct stat info;
            return stat(lock.utf8_str(), &info) == 0 && info.st_size > 0;
        },
        [first]() { return stktest::ProcessorTicks(first); }))
        << "the first instance did not take its lock";

    {
        stktest::DialogAnswerer dialogs;
        EXPECT_FALSE(wxGetApp().OnInit());
        ASSERT_EQ(dialogs.Dialogs().size(), 1u);
        EXPECT_EQ(dialogs.Dialogs()[0].message, "Program already running, aborting.");
        EXPECT_EQ(dialogs.Dialogs()[0].caption, "Message");
    }
    // Nothing was opened or created after the refusal.
    EXPECT_EQ(wxConfigBase::Get(false), nullptr);
    EXPECT_EQ(wxGetApp().GetMainWindow(), nullptr);
    // The first instance still runs and still holds its lock.
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
    EXPECT_TRUE(wxFileName::FileExists(lock));

    kill(first, SIGTERM);
    waitpid(first, &status, 0);
}

// A lock that is gone by the end (a cleaned temporary folder, a deleted HOME) is told on the
// standard error: a message box at the exit held a program ended by a signal until somebody
// answered it, which nobody does at a shutdown.
TEST(StartUpDeathTest, LockGoneByTheEndIsToldWithoutAMessageBox) {
    EXPECT_EXIT(
        {
            stktest::DialogAnswerer dialogs;
            stavikApp& app = wxGetApp();
            CHILD_CHECK(app.OnInit());
            const wxString lock = GetUserDataFolder() + wxString::Format("Stavik-%s", wxGetUserId());
            CHILD_CHECK(wxRemoveFile(lock));
            app.GetMainWindow()->Destroy();
            app.ProcessIdle();
            CHILD_CHECK(app.OnExit() == 0);
            app.CleanUp();
            CHILD_CHECK(dialogs.Dialogs().empty());
            std::fprintf(stderr, "ended without a message box\n");
            std::fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "lock file.*ended without a message box");
}

// The whole start-up and exit of the program, in a process of its own. The framework's own
// clean-up ran twice, and GLib said so at every exit ("Source ID ... was not found when attempting
// to remove it"): a CRITICAL message of the toolkit now ends the process.
TEST(StartUpDeathTest, StartsInOrderAndCleansUpTwice) {
    EXPECT_EXIT(
        {
            MakeToolkitCriticalsFatal();
            wxFileName::Mkdir(GetUserDataFolder(), 0700, wxPATH_MKDIR_FULL);
            stktest::WriteFileBytes(GetUserConfigFilePath().utf8_string(),
                                    "LogLevel=3\n[Processing]\nThreadsNb=12\n");
            stktest::DialogAnswerer dialogs;
            stavikApp& app = wxGetApp();
            CHILD_CHECK(app.OnInit());
            CHILD_CHECK(app.GetAppName() == "Stavik");
            CHILD_CHECK(dynamic_cast<wxFileConfig*>(wxConfigBase::Get(false)) != nullptr);
            CHILD_CHECK(wxLog::GetLogLevel() == wxLOG_Info);
            // The run logs are chained in front of the window log target on the window thread.
            CHILD_CHECK(dynamic_cast<wxLogChain*>(wxLog::GetActiveTarget()) != nullptr);
            CHILD_CHECK(GetThreadsManager()->GetMaxThreadsNb() == 12);
            CHILD_CHECK(wxImage::FindHandler(wxBITMAP_TYPE_PNG) != nullptr);
            stkFrameMain* main = app.GetMainWindow();
            CHILD_CHECK(main != nullptr);
            CHILD_CHECK(main->IsShown());
            CHILD_CHECK(app.GetTopWindow() == main);
            CHILD_CHECK(main->GetTitle().StartsWith("Stavik "));

            stkConfig::WriteString("/LastOpened", "/data/study.ini");
            main->Destroy();
            app.ProcessIdle();  // the framework deletes the destroyed window
            CHILD_CHECK(app.GetMainWindow() == nullptr);
            CHILD_CHECK(app.OnExit() == 0);
            CHILD_CHECK(wxConfigBase::Get(false) == nullptr);
            CHILD_CHECK(GetThreadsManager() == nullptr);
            CHILD_CHECK(stkLog::GetInstance() == nullptr);
            app.CleanUp();  // as the framework does after OnExit: finds everything gone
            const std::string saved = stktest::ReadFileBytes(GetUserConfigFilePath().utf8_string());
            CHILD_CHECK(saved.find("LastOpened=/data/study.ini") != std::string::npos);
            CHILD_CHECK(dialogs.Dialogs().empty());
            std::fprintf(stderr, "start-up and clean-up went through\n");
            std::fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "start-up and clean-up went through");
}

class ExceptionHookDeathTest : public ::testing::TestWithParam<int> {};

TEST_P(ExceptionHookDeathTest, CleanUpWaitsForBackgroundThreadsBeforeDeletingWhatTheyUse) {
    // A background thread (as a run thread or the release check) uses the threads manager and
    // the log until it is asked to stop, and a little longer.
    EXPECT_EXIT(
        {
            stktest::DialogAnswerer dialogs;
            stavikApp& app = wxGetApp();
            CHILD_CHECK(app.OnInit());
            std::atomic<bool> registered(false);
            std::atomic<bool> usedAfterDeletion(false);
            std::atomic<bool> stopAsked(false);
            std::thread background([&]() {
                stkBackgroundTask task([&stopAsked]() { stopAsked.store(true); });
                registered.store(true);
                while (!stopAsked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                for (int i = 0; i < 50; ++i) {
                    if (!GetThreadsManager() || !stkLog::GetInstance()) usedAfterDeletion.store(true);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
            while (!registered.load()) std::this_thread::yield();

            switch (GetParam()) {
                case 0:
                    CHILD_CHECK(!app.OnExceptionInMainLoop());
                    break;
                case 1:
                    app.OnFatalException();
                    break;
                default:
                    app.OnUnhandledException();
                    break;
            }
            background.join();
            CHILD_CHECK(stopAsked.load());
            CHILD_CHECK(!usedAfterDeletion.load());
            CHILD_CHECK(GetThreadsManager() == nullptr);
            CHILD_CHECK(stkLog::GetInstance() == nullptr);
            // The error was shown (answered by the test) before the log target went.
            CHILD_CHECK(!dialogs.Dialogs().empty());
            std::fprintf(stderr, "hook showed: %s\n", dialogs.Dialogs().back().message.c_str());
            std::fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        GetParam() == 0 ? "hook showed: An exception occured."
                        : (GetParam() == 1 ? "hook showed: A fatal exception occured."
                                           : "hook showed: An unhandled exception occured."));
}

INSTANTIATE_TEST_SUITE_P(Hooks, ExceptionHookDeathTest, ::testing::Values(0, 1, 2));

TEST(MainWindowReference, OtherThreadsStopReachingTheWindowWhenItIsDestroyed) {
    stkFrameMain* main = new stkFrameMain(nullptr);  // destroyed below
    SetMainWindow(main);
    std::atomic<bool> stop(false);
    std::atomic<int> queued(0);
    std::atomic<int> dropped(0);
    std::thread poster([&]() {
        while (!stop.load()) {
            if (QueueToMainWindow(new wxThreadEvent(wxEVT_THREAD))) {
                ++queued;
            } else {
                ++dropped;
            }
        }
    });
    ASSERT_TRUE(stktest::WaitUntil([&queued]() { return queued.load() > 0; }));
    delete main;  // at once, as the framework does with a destroyed window
    EXPECT_TRUE(stktest::WaitUntil([&dropped]() { return dropped.load() > 0; }));
    stop.store(true);
    poster.join();
    EXPECT_GT(queued.load(), 0);
    EXPECT_GT(dropped.load(), 0);
    EXPECT_EQ(GetMainWindow(), nullptr);
}
