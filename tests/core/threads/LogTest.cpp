#include <atomic>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/regex.h>
#include <wx/stopwatch.h>

#include "TestHelpers.h"
#include "base/stkLog.h"

namespace {

// Stands in for the window log target: records what reaches it and counts its flushes.
class RecordingTarget : public wxLog {
  public:
    std::vector<std::pair<wxLogLevel, std::string>> records;
    std::atomic<int> flushes{0};

    void Flush() override {
        ++flushes;
        wxLog::Flush();
    }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        records.emplace_back(level, msg.ToStdString());
    }
};

// A private stkLog chained to a recording target, with the log level and verbose mode of the
// process restored at the end.
class LogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_previousTarget = wxLog::SetActiveTarget(&m_window);
        m_previousLevel = wxLog::GetLogLevel();
        m_previousVerbose = wxLog::GetVerbose();
        m_log = new stkLog();
    }

    void TearDown() override {
        delete m_log;  // the recording target is active again
        EXPECT_EQ(wxLog::GetActiveTarget(), &m_window);
        wxLog::SetActiveTarget(m_previousTarget);
        wxLog::SetLogLevel(m_previousLevel);
        wxLog::SetVerbose(m_previousVerbose);
    }

    RecordingTarget m_window;
    stkLog* m_log = nullptr;  // owned
    stktest::TempDir m_dir;

  private:
    wxLog* m_previousTarget = nullptr;  // borrowed, restored at the end
    wxLogLevel m_previousLevel = wxLOG_Max;
    bool m_previousVerbose = false;
};

bool FileHas(const std::string& path, const std::string& text) {
    return stktest::ReadFileBytes(path).find(text) != std::string::npos;
}

}  // namespace

TEST_F(LogFixture, MessagesGoToTheWindowTargetAndTheFile) {
    wxLogMessage("before any file");
    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("run.log")));
    EXPECT_NE(wxLog::GetActiveTarget(), &m_window);
    wxLogError("disk full");
    wxLogWarning("regridded");
    wxLogMessage("tile 3");

    const std::string text = stktest::ReadFileBytes(m_dir.File("run.log"));
    // The framework's default line: the time, then the level's prefix.
    EXPECT_TRUE(wxRegEx("^[^\n]+: Error: disk full\n[^\n]+: Warning: regridded\n[^\n]+: tile 3\n$").Matches(text))
        << text;
    ASSERT_EQ(m_window.records.size(), 4u);
    EXPECT_EQ(m_window.records[1].first, static_cast<wxLogLevel>(wxLOG_Error));
    EXPECT_EQ(m_window.records[1].second, "disk full");
}

TEST_F(LogFixture, UserLevels) {
    struct Case {
        std::vector<int> levels;  // applied in order
        bool warning, message, verbose;
    };
    const Case cases[] = {
        {{1}, false, false, false},
        {{2}, true, true, false},
        {{3}, true, true, true},
        {{0}, true, true, false},
        {{7}, true, true, false},
        {{3, 2}, true, true, false},
        {{3, 1}, false, false, false},
    };
    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("run.log")));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.levels));
        wxLog::SetVerbose(false);
        wxLog::SetLogLevel(wxLOG_Max);
        ASSERT_TRUE(m_log->SetLogFile(m_dir.File("run.log")));
        m_window.records.clear();
        for (int level : c.levels) stkLog::SetLogLevel(level);

        wxLogError("e");
        wxLogWarning("w");
        wxLogMessage("m");
        wxLogVerbose("v");

        std::vector<std::string> expected = {"e"};
        if (c.warning) expected.push_back("w");
        if (c.message) expected.push_back("m");
        if (c.verbose) expected.push_back("v");
        std::vector<std::string> reached;
        for (const auto& record : m_window.records) reached.push_back(record.second);
        EXPECT_EQ(reached, expected);

        const std::string text = stktest::ReadFileBytes(m_dir.File("run.log"));
        EXPECT_EQ(FileHas(m_dir.File("run.log"), "Warning: w\n"), c.warning) << text;
        EXPECT_EQ(FileHas(m_dir.File("run.log"), ": m\n"), c.message) << text;
        EXPECT_EQ(FileHas(m_dir.File("run.log"), ": v\n"), c.verbose) << text;
    }
}

TEST_F(LogFixture, NextRunLogStartsEmptyAndTheFirstGetsNothingMore) {
    const std::string first = m_dir.File("first.log");
    const std::string second = m_dir.File("second.log");
    ASSERT_TRUE(stktest::WriteFileBytes(second, "left over from an earlier run\n"));

    ASSERT_TRUE(m_log->SetLogFile(first));
    wxLogMessage("run one");
    wxLogMessage("between the runs");
    ASSERT_TRUE(m_log->SetLogFile(second));
    wxLogMessage("run two");
    m_log->CloseFile();
    wxLogMessage("after closing");

    EXPECT_TRUE(FileHas(first, ": run one\n"));
    EXPECT_TRUE(FileHas(first, ": between the runs\n"));
    EXPECT_FALSE(FileHas(first, "run two"));
    EXPECT_FALSE(FileHas(second, "left over"));
    EXPECT_TRUE(FileHas(second, ": run two\n"));
    EXPECT_FALSE(FileHas(second, "after closing"));
    EXPECT_EQ(m_window.records.size(), 4u);
}

TEST_F(LogFixture, RunLogThatCannotBeOpenedIsReported) {
    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("first.log")));
    EXPECT_FALSE(m_log->SetLogFile(m_dir.File("missing") + "/run.log"));
    // The framework's own message names the file.
    ASSERT_FALSE(m_window.records.empty());
    EXPECT_EQ(m_window.records.back().first, static_cast<wxLogLevel>(wxLOG_Error));
    EXPECT_NE(m_window.records.back().second.find("missing/run.log"), std::string::npos);

    // The previous run's file receives nothing more.
    wxLogMessage("next run");
    EXPECT_FALSE(FileHas(m_dir.File("first.log"), "next run"));
}

// A run log that was a symbolic link had the log written into its target; a run folder that was
// one had the log written wherever it pointed. Neither is followed: the file is not opened, the
// target is left as it was, and the run log says why.
TEST_F(LogFixture, RunLogThroughALinkIsRefused) {
    const std::string target = m_dir.File("target.txt");
    ASSERT_TRUE(stktest::WriteFileBytes(target, "someone else's"));
    ASSERT_EQ(symlink(target.c_str(), m_dir.File("run.log").c_str()), 0);
    EXPECT_FALSE(m_log->SetLogFile(m_dir.File("run.log")));
    wxLogMessage("a message");
    EXPECT_EQ(stktest::ReadFileBytes(target), "someone else's");
    ASSERT_FALSE(m_window.records.empty());
    EXPECT_NE(m_window.records.front().second.find("run.log could not be opened: it is a symbolic link"),
              std::string::npos)
        << m_window.records.front().second;

    ASSERT_TRUE(wxFileName::Mkdir(m_dir.File("elsewhere")));
    ASSERT_EQ(symlink(m_dir.File("elsewhere").c_str(), m_dir.File("run").c_str()), 0);
    m_window.records.clear();
    EXPECT_FALSE(InitLog(m_dir.File("run/"), 1, 1));
    EXPECT_FALSE(wxFileName::Exists(m_dir.File("elsewhere/Stavik.log")));
    ASSERT_EQ(m_window.records.size(), 1u);
    EXPECT_EQ(m_window.records[0].second,
              "The run folder " + m_dir.File("run/") +
                  " is a symbolic link: a run never writes through a link it did not make.");
}

// A run log on a full disk took no line and said nothing. The first line it does not take whole is
// remembered with the system's reason until the next file replaces it (/dev/full refuses every
// write as a full disk does).
TEST_F(LogFixture, RunLogThatTakesNoLineSaysWhy) {
    if (!wxFileName::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("run.log")));
    wxLogMessage("written");
    EXPECT_TRUE(m_log->GetWriteFailure().empty());

    ASSERT_TRUE(m_log->SetLogFile("/dev/full"));
    EXPECT_TRUE(m_log->GetWriteFailure().empty());
    wxLogMessage("not written");
    EXPECT_EQ(m_log->GetWriteFailure(), wxSysErrorMsgStr(ENOSPC));
    wxLogMessage("not written either");
    EXPECT_EQ(m_log->GetWriteFailure(), wxSysErrorMsgStr(ENOSPC));

    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("next.log")));
    EXPECT_TRUE(m_log->GetWriteFailure().empty());
    wxLogMessage("written again");
    EXPECT_TRUE(FileHas(m_dir.File("next.log"), ": written again\n"));
    EXPECT_TRUE(m_log->GetWriteFailure().empty());
}

// The switch of a run thread comes in the order of the messages: the failure of the file it
// attached is known once that file is the current one, never that of the file before.
TEST_F(LogFixture, WriteFailureIsThatOfTheFileAttachedLast) {
    if (!wxFileName::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ASSERT_TRUE(m_log->SetLogFile("/dev/full"));
    wxLogMessage("not written");
    ASSERT_FALSE(m_log->GetWriteFailure().empty());
    std::thread runThread([this] { EXPECT_TRUE(m_log->SetLogFile(m_dir.File("run.log"))); });
    runThread.join();
    // The new file waits for its switch: the failure of the file before is not its own.
    EXPECT_TRUE(m_log->GetWriteFailure().empty());
    wxLog::FlushActive();
    wxLogMessage("written");
    EXPECT_TRUE(m_log->GetWriteFailure().empty());
    EXPECT_TRUE(FileHas(m_dir.File("run.log"), ": written\n"));
}

TEST_F(LogFixture, FlushOnAnotherThreadLeavesTheWindowTargetAlone) {
    m_log->Flush();  // no file yet: nothing to flush
    EXPECT_EQ(m_window.flushes, 0);

    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("run.log")));
    const int before = m_window.flushes;
    std::thread runThread([this] { m_log->Flush(); });
    runThread.join();
    EXPECT_EQ(m_window.flushes, before);

    m_log->Flush();
    EXPECT_EQ(m_window.flushes, before + 1);
}

// The first run log used to be opened by the first run thread, which then made the chain the
// active log target on that thread, while the window thread logs, and flushed the window log
// target there. Installed on the window thread, the chain stays the active target; a run thread
// only attaches its file.
TEST_F(LogFixture, ChainInstalledOnTheWindowThreadStaysActiveWhenARunThreadOpensItsLog) {
    m_log->Flush();
    EXPECT_EQ(m_window.flushes, 0) << "no chain yet: nothing to flush";
    m_log->Install();
    wxLog* const chain = wxLog::GetActiveTarget();
    EXPECT_NE(chain, &m_window);
    m_log->Install();  // the second time changes nothing
    EXPECT_EQ(wxLog::GetActiveTarget(), chain);
    const int flushes = m_window.flushes;

    std::thread runThread([this] { EXPECT_TRUE(m_log->SetLogFile(m_dir.File("run.log"))); });
    runThread.join();
    EXPECT_EQ(wxLog::GetActiveTarget(), chain);
    EXPECT_EQ(m_window.flushes, flushes);

    wxLog::FlushActive();  // the window thread delivers the switch to the run's file
    wxLogMessage("first run");
    EXPECT_TRUE(FileHas(m_dir.File("run.log"), ": first run\n"));
    ASSERT_FALSE(m_window.records.empty());
    EXPECT_EQ(m_window.records.back().second, "first run");
}

// The lines that run threads (and their workers) log wait until the window thread delivers them,
// which it may do late (not while it yields, for one). They used to reach whatever file was
// current then: a run's last lines went into the next run's log once that run had opened it. A
// run log now changes where it stands among the messages.
TEST_F(LogFixture, RunLinesStayInTheirRunsLogHoweverLateTheyAreDelivered) {
    m_log->Install();
    const std::string first = m_dir.File("first.log");
    const std::string second = m_dir.File("second.log");
    std::thread firstRun([&] {
        EXPECT_TRUE(m_log->SetLogFile(first));
        wxLogMessage("run one begins");
        std::thread worker([] { wxLogWarning("worker of run one"); });
        worker.join();
        wxLogMessage("Calculation over.");
    });
    firstRun.join();
    std::thread secondRun([&] {
        EXPECT_TRUE(m_log->SetLogFile(second));
        wxLogMessage("run two begins");
    });
    secondRun.join();
    EXPECT_TRUE(m_window.records.empty()) << "nothing is delivered before the window thread does it";

    wxLog::FlushActive();
    EXPECT_TRUE(FileHas(first, ": run one begins\n"));
    EXPECT_TRUE(FileHas(first, ": Warning: worker of run one\n"));
    EXPECT_TRUE(FileHas(first, ": Calculation over.\n"));
    EXPECT_FALSE(FileHas(first, "run two"));
    EXPECT_TRUE(FileHas(second, ": run two begins\n"));
    EXPECT_FALSE(FileHas(second, "run one")) << stktest::ReadFileBytes(second);
    EXPECT_FALSE(FileHas(second, "Calculation over.")) << stktest::ReadFileBytes(second);
    // The switches show in no target.
    EXPECT_EQ(m_window.records.size(), 4u);
}

TEST_F(LogFixture, RunLogSwitchWhileMessagesAreDelivered) {
    // The window thread (here, the test's main thread) delivers messages through the chain while
    // the run thread switches files: each message lands in exactly one file, in order, and never in
    // a closed one.
    const int kFiles = 20;
    ASSERT_TRUE(m_log->SetLogFile(m_dir.File("log-0.txt")));

    std::atomic<bool> done{false};
    std::thread runThread([&] {
        for (int i = 1; i < kFiles; ++i) {
            // Spreads the switches among the messages; how many fall between does not matter.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_log->SetLogFile(m_dir.File("log-" + std::to_string(i) + ".txt"));
        }
        done = true;
    });
    int sent = 0;
    while (!done) {
        wxLogMessage("message %d", sent++);
        // The switches come in when the window thread delivers what other threads logged.
        if (sent % 20 == 0) wxLog::FlushActive();
    }
    runThread.join();
    m_log->CloseFile();

    int expectedNext = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string text = stktest::ReadFileBytes(m_dir.File("log-" + std::to_string(i) + ".txt"));
        wxRegEx line(": message ([0-9]+)\n");
        wxString rest = text;
        while (line.Matches(rest)) {
            long n = -1;
            line.GetMatch(rest, 1).ToLong(&n);
            ASSERT_EQ(n, expectedNext) << "file " << i;
            ++expectedNext;
            size_t start = 0, length = 0;
            line.GetMatch(&start, &length, 0);
            rest = rest.Mid(start + length);
        }
    }
    EXPECT_EQ(expectedNext, sent);
}

TEST(Log, InitLogNamesTheFileAfterTheChunk) {
    // The process's own log instance. No LogCapture here: the chain it makes on first use forwards
    // to the target active at that moment, which must outlive the test.
    struct Case {
        int chunksNb, chunk;
        const char* file;
    };
    const Case cases[] = {{1, 1, "Stavik.log"}, {4, 2, "Stavik-chunk-2.log"}, {0, 5, "Stavik.log"}};
    stkLog* log = stkLog::GetInstance();
    ASSERT_NE(log, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        stktest::TempDir dir;
        // A missing folder whose parent is missing too.
        const wxString folder = dir.File("a") + "/b/";
        ASSERT_TRUE(InitLog(folder, c.chunksNb, c.chunk));
        wxLogError("written to the run log");
        log->CloseFile();

        wxArrayString files;
        wxDir::GetAllFiles(dir.Path(), &files);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], folder + c.file);
        EXPECT_TRUE(FileHas((folder + c.file).ToStdString(), "Error: written to the run log\n"));
    }
}

TEST(Log, InitLogReportsAFolderThatCannotBeCreated) {
    stktest::TempDir dir;
    stkLog* log = stkLog::GetInstance();
    ASSERT_TRUE(stktest::WriteFileBytes(dir.File("file"), ""));
    stktest::LogCapture capture;
    const wxString folder = dir.File("file") + "/run/";
    EXPECT_FALSE(InitLog(folder, 1, 1));
    // The framework's own message with the system's reason, then ours.
    std::vector<std::string> errors = capture.Texts(wxLOG_Error);
    ASSERT_EQ(errors.size(), 2u) << capture.Dump();
    EXPECT_EQ(errors.back(), "The path " + folder + " could not be created.");

    // A file in place of the folder: the folder exists, the log file cannot be opened.
    capture.Clear();
    EXPECT_FALSE(InitLog(dir.File("file") + "/", 1, 1));
    EXPECT_EQ(capture.Texts(wxLOG_Error).size(), 1u) << capture.Dump();
    log->CloseFile();
}

TEST(Log, ProcessingTimeUnits) {
    struct Case {
        long long milliseconds;
        float value;
        const char* unit;
    };
    const Case cases[] = {
        {0, 0.0f, "ms"},          {999, 999.0f, "ms"},   {1000, 1000.0f, "ms"},   {1001, 1.001f, "s"},
        {1500, 1.5f, "s"},        {60000, 60.0f, "s"},    {90000, 1.5f, "min"},    {3600000, 60.0f, "min"},
        {7200000, 2.0f, "h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        ProcessingTime time = SplitProcessingTime(c.milliseconds);
        EXPECT_FLOAT_EQ(time.value, c.value);
        EXPECT_EQ(time.unit, c.unit);
    }
}

TEST(Log, DisplayProcessingTimeLogsAMessage) {
    wxStopWatch stopwatch;
    stktest::LogCapture log;
    DisplayProcessingTime(stopwatch);
    std::vector<std::string> messages = log.Texts(wxLOG_Message);
    ASSERT_EQ(messages.size(), 1u);
    // The number follows the user's locale; a fresh stopwatch shows milliseconds.
    EXPECT_TRUE(wxRegEx("^Processing time: [0-9]+[.,][0-9]{2} ms\\.$").Matches(messages[0])) << messages[0];
}

// Messages logged on a thread that holds them reach no target until the thread that takes up the
// work replays them, in their order and at their levels; those taken and dropped are gone.
TEST(HeldMessages, AreToldOnlyWhenReplayedByTheThreadThatTakesUpTheWork) {
    stktest::LogCapture capture;
    std::vector<stkHeldMessages::Message> kept;
    std::thread reader([&kept]() {
        stkHeldMessages held;
        wxLogWarning("GDAL warning: %s", "a block read with a warning");
        wxLogMessage("second");
        kept = held.Take();
        wxLogError("a read that failed");
        held.Take();  // dropped: the taker reads again and tells its own failure
    });
    reader.join();
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();

    ASSERT_EQ(kept.size(), 2u);
    stkHeldMessages::Replay(kept);
    const std::vector<stktest::LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u) << capture.Dump();
    EXPECT_EQ(entries[0].level, wxLOG_Warning);
    EXPECT_EQ(entries[0].text, "GDAL warning: a block read with a warning");
    EXPECT_EQ(entries[1].level, wxLOG_Message);
    EXPECT_EQ(entries[1].text, "second");
}
