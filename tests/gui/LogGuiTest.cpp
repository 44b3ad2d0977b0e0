#include <thread>

#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "TestHelpers.h"
#include "base/stkLog.h"
#include "stkLogGui.h"

namespace {

using stktest::ShownMessages;

// Makes the target the active one, every level let through, and puts the previous state back.
class ActiveTarget {
  public:
    explicit ActiveTarget(wxLog* target)
        : m_previous(wxLog::SetActiveTarget(target)), m_level(wxLog::GetLogLevel()), m_verbose(wxLog::GetVerbose()) {
        wxLog::SetLogLevel(wxLOG_Max);
        wxLog::SetVerbose(true);
    }
    ~ActiveTarget() {
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_level);
        wxLog::SetVerbose(m_verbose);
    }

  private:
    wxLog* m_previous;  // borrowed
    wxLogLevel m_level;
    bool m_verbose;
};

}  // namespace

TEST(LogGui, ShowsOnlyErrorsAndWarnings) {
    ShownMessages target;
    ActiveTarget active(&target);
    wxLogError("error");
    wxLogWarning("warning");
    wxLogMessage("message");
    wxLogVerbose("verbose");
    wxLogInfo("info");
    wxLogStatus("status");
    wxLogDebug("debug");
    target.Flush();
    EXPECT_EQ(target.shown, (std::vector<wxString>{"error", "warning"}));
}

TEST(LogGui, FlushOnAnotherThreadShowsNothing) {
    ShownMessages target;
    ActiveTarget active(&target);
    wxLogError("disk full");

    std::thread runThread([&target] { target.Flush(); });
    runThread.join();
    EXPECT_TRUE(target.shown.empty());

    // The message waits for the window thread.
    target.Flush();
    EXPECT_EQ(target.shown, std::vector<wxString>{"disk full"});
}

TEST(LogGui, FirstRunLogOpenedOnTheRunThreadShowsNothingThere) {
    // Making the run log's chain the active target flushes the target it replaces, on the thread
    // that opens the first run log: the run thread.
    ShownMessages target;
    ActiveTarget active(&target);
    stktest::TempDir dir;
    stkLog log;
    wxLogError("before the first run");

    std::thread runThread([&log, &dir] { EXPECT_TRUE(log.SetLogFile(dir.File("Stavik.log"))); });
    runThread.join();
    EXPECT_TRUE(target.shown.empty());

    target.Flush();
    EXPECT_EQ(target.shown, std::vector<wxString>{"before the first run"});
}
