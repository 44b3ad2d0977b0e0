// The console of a batch run: its progress line on a terminal and through a pipe, and the log
// lines around it. The clock is the test's own.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "TestHelpers.h"
#include "stkConsole.h"
#include "stkConsoleLog.h"
#include "stkConsoleProgress.h"

namespace {

const std::string kErase = "\r\x1b[K";

// Two temporary streams standing for the standard output and error.
class Streams {
  public:
    Streams() : out(std::tmpfile()), err(std::tmpfile()) {}
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string Read(std::FILE* stream) {
        std::fflush(stream);
        std::string text;
        std::rewind(stream);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
        return text;
    }
    std::string Out() { return Read(out); }
    std::string Err() { return Read(err); }

    std::FILE* out;
    std::FILE* err;
};

// Makes the console's log target the active one, without time stamps, while it lives.
class ConsoleLogTarget {
  public:
    explicit ConsoleLogTarget(stkConsole& console)
        : m_previous(wxLog::SetActiveTarget(new stkConsoleLog(console))),
          m_level(wxLog::GetLogLevel()),
          m_timestamp(wxLog::GetTimestamp()) {
        wxLog::SetLogLevel(wxLOG_Message);
        wxLog::SetTimestamp(wxEmptyString);
    }
    ~ConsoleLogTarget() {
        delete wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_level);
        wxLog::SetTimestamp(m_timestamp);
    }

  private:
    wxLog* m_previous;  // not owned: made active again at the end
    wxLogLevel m_level;
    wxString m_timestamp;
};

// A run told at the times the test sets, on a console whose streams the test reads.
struct FakeRun {
    double now = 0.0;
    Streams streams;
    stkConsole console;
    ConsoleLogTarget target;
    stkConsoleProgress progress;

    explicit FakeRun(bool terminal)
        : console(streams.out, streams.err, terminal), target(console), progress(console, [this]() { return now; }) {}

    void At(double seconds) { now = seconds; }
};

}  // namespace

TEST(ConsoleProgress, DurationsReadAsAUserWouldSayThem) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0.0, "0.0 s"},       {0.44, "0.4 s"},        {9.94, "9.9 s"},
                          {12.4, "12 s"},       {59.4, "59 s"},         {60.0, "1 min 00 s"},
                          {185.0, "3 min 05 s"}, {3599.4, "59 min 59 s"}, {7620.0, "2 h 07 min"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stkConsoleProgress::FormatDuration(c.seconds), c.text);
    }
}

// Through a pipe: whole lines only, a line for each phase that ends, and a line of the phase under
// way every few seconds, never more often.
TEST(ConsoleProgress, PipeGetsAPlainLineEveryFewSeconds) {
    FakeRun run(false);
    run.progress.StepStarted("Counting the source cells");
    run.progress.FileProgress(0.5);
    run.At(0.4);
    run.progress.PropagationsCounted(100);
    run.progress.TileStarted(1, 4);
    run.At(2.0);
    run.progress.PropagationsFinished(10);
    run.progress.PropagationsFinished(20);
    run.progress.Update();
    run.At(5.0);
    run.progress.Update();  // 4.6 s into the propagations: not yet
    run.At(5.5);
    run.progress.Update();  // 30 in 5.1 s: 5.9/s, 70 left in 11.9 s
    run.At(7.0);
    run.progress.Update();
    run.At(10.5);
    run.progress.PropagationsFinished(20);
    run.progress.Update();  // 50 in 10.1 s: 5.0/s, 50 left in 10.1 s
    run.At(12.0);
    run.progress.PropagationsFinished(50);
    run.progress.StepStarted("Writing the last propagations into the results");
    run.progress.Update();
    run.At(13.0);
    run.progress.StepStarted("Writing run_velocity.tif (Velocity)");
    run.progress.FileProgress(0.25);
    run.At(18.5);
    run.progress.Update();
    run.At(19.0);
    run.progress.Finish();
    EXPECT_EQ(run.streams.Out(),
              "Counting the source cells: 100, one propagation each (0.4 s).\n"
              "Propagations: 30 of 100 (30%), 5.9/s, about 12 s left, tile 2/4\n"
              "Propagations: 50 of 100 (50%), 5.0/s, about 10 s left, tile 2/4\n"
              "Propagations: 100 of 100 in 12 s (8.6/s).\n"
              "Writing the last propagations into the results: done in 1.0 s.\n"
              "Writing run_velocity.tif (Velocity): 25%\n"
              "Writing run_velocity.tif (Velocity): done in 6.0 s.\n");
    EXPECT_EQ(run.streams.Err(), "");
}

// On a terminal: one line redrawn in place a few times a second; a message erases it, takes its
// place and the line is drawn again below it; nothing is left of it at the end.
TEST(ConsoleProgress, TerminalLineIsRedrawnInPlaceAndNeverHoldsAMessage) {
    FakeRun run(true);
    run.progress.PropagationsCounted(8);
    run.progress.Update();
    run.At(0.1);
    run.progress.PropagationsFinished(2);
    run.progress.Update();  // 0.1 s after the last drawing: not redrawn
    run.At(0.3);
    run.progress.Update();
    run.console.WriteLine("12:00:01: Warning: a message", stkConsole::Warning);
    run.console.WriteLine("12:00:01: a normal message");
    run.At(2.0);
    run.progress.PropagationsFinished(6);
    run.progress.Finish();

    EXPECT_EQ(run.streams.Out(), kErase + "Propagations: 0 of 8 (0%)" +    // first drawing
                                     kErase + "Propagations: 2 of 8 (25%)" +  // 0.3 s
                                     kErase + kErase + "Propagations: 2 of 8 (25%)" +  // around the warning
                                     kErase + "12:00:01: a normal message\n" + kErase +
                                     "Propagations: 2 of 8 (25%)" + kErase +  // erased at the end
                                     "Propagations: 8 of 8 in 2.0 s (4.0/s).\n");
    // The warning went to the error stream while the line was erased from the output.
    EXPECT_EQ(run.streams.Err(), "12:00:01: Warning: a message\n");
}

// The messages that end a phase are logged (and reach the run log): a run log of the example run
// says how long each step took.
TEST(ConsoleProgress, PhaseEndsAreLoggedWhereTheRunEnds) {
    stktest::LogCapture log;
    Streams streams;
    stkConsole console(streams.out, streams.err, false);
    double now = 0.0;
    stkConsoleProgress progress(console, [&now]() { return now; });
    progress.ChunkStarted(3, 5, 10);
    progress.StepStarted("Counting the source cells");
    now = 1.0;
    progress.PropagationsCounted(3);
    progress.TileStarted(3, 10);
    progress.TileSourcesFound(3);
    progress.TileStarted(4, 10);
    progress.TileEmpty();
    progress.PropagationsFinished(3);
    now = 4.0;
    progress.StepStarted("Writing run_energy.tif (Energy)");
    now = 4.5;
    progress.RunEnded();
    progress.Finish();  // nothing more: the run ended its last phase
    EXPECT_EQ(log.Texts(wxLOG_Message),
              (std::vector<std::string>{"Processing tiles 4 - 6 (included)",
                                        "Counting the source cells: 3, one propagation each (1.0 s).",
                                        "Propagations: 3 of 3 in 3.0 s (1.0/s).",
                                        "Writing run_energy.tif (Energy): done in 0.5 s."}));
    EXPECT_EQ(log.Texts(wxLOG_Info),
              (std::vector<std::string>{"Tile 4/10: 3 source cells.", "Tile 5/10: beyond the sources raster."}));
}

TEST(Console, QuietShowsErrorsOnly) {
    Streams streams;
    stkConsole console(streams.out, streams.err, true);
    console.SetQuiet(true);
    console.ShowProgress("Propagations: 1 of 2");
    console.WriteLine("information");
    console.WriteLine("warning", stkConsole::Warning);
    console.WriteLine("error", stkConsole::Error);
    EXPECT_EQ(streams.Out(), "");
    EXPECT_EQ(streams.Err(), "error\n");
}

TEST(Console, LongProgressLineIsCutToTheTerminalWidth) {
    Streams streams;
    stkConsole console(streams.out, streams.err, true);
    // A temporary file is no terminal: 80 columns are assumed.
    console.ShowProgress(wxString('x', 200));
    EXPECT_EQ(streams.Out(), kErase + std::string(79, 'x'));
}

TEST(Console, LogMessagesGoToTheStreamOfTheirLevel) {
    Streams streams;
    stkConsole console(streams.out, streams.err, false);
    {
        ConsoleLogTarget target(console);
        wxLogError("an error with %s", wxString::FromUTF8("Z\xC3\xBCrich"));
        wxLogWarning("a warning");
        wxLogMessage("a message that ends its line itself\n");
        wxLogVerbose("not shown at this level");
    }
    EXPECT_EQ(streams.Out(), "a message that ends its line itself\n");
    EXPECT_EQ(streams.Err(), "Error: an error with Z\xC3\xBCrich\nWarning: a warning\n");
}
