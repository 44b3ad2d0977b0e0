// The window program and the signals that ask a program to end (SIGTERM from the session or the
// window manager, SIGINT from a terminal, SIGHUP at logout), each in a process of its own.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/textfile.h>

#include "ChildCheck.h"
#include "DialogAnswerer.h"
#include "TestHelpers.h"
#include "WindowCapture.h"
#include "runs/stkEvents.h"
#include "params/stkParameters.h"
#include "stavikApp.h"
#include "stkBatchRun.h"
#include "stkFrameMain.h"

namespace {

// Four tiles in a column, each a row of tiles of its own, so that the window's progress (the
// tiles started) moves between the propagations of one tile and the next: in each, a slope of
// 160 rows down to a valley, then up again, with sources under its top edge. A run of a few
// seconds.
stkParameters WriteScene(const stktest::TempDir& dir, const wxString& runName) {
    const int rows = 3 * 1020 + 40;
    const int cols = 160;
    RasterMatrix heights(rows, cols);
    RasterMatrix sources = RasterMatrix::Zero(rows, cols);
    for (int r = 0; r < rows; ++r) {
        const int fromValley = std::abs(r % 1020 - 160);
        for (int c = 0; c < cols; ++c) heights(r, c) = 400.0 + 10.0 * fromValley + 0.3 * ((c * 7) % 13);
    }
    for (int tileRow = 0; tileRow < 4; ++tileRow) {
        for (int c = 5; c < cols - 5; c += 3) sources(tileRow * 1020 + 3, c) = 1.0;
    }
    stktest::RasterSpec layout;
    layout.originX = 2600000.0;
    layout.originY = 1200000.0;
    layout.cellSize = 10.0;
    layout.projectionEpsg = "EPSG:2056";
    stktest::WriteGeoTiff(dir.File("dem.tif"), heights, layout);
    stktest::WriteGeoTiff(dir.File("sources.tif"), sources, layout);

    stkParameters p;
    p.runName = runName;
    p.demPath = dir.File("dem.tif");
    p.sourcesPath = dir.File("sources.tif");
    p.SetOutputDir(dir.File("runs"));
    p.spreadingParameters.algorithm = "holmgren";
    p.spreadingParameters.holmgrenExponent = 4.0;
    p.spreadingParameters.holmgrenDh = 1.0;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 15.0;
    p.outputParameters.susceptibilityMax = true;
    p.outputParameters.extentMax = true;
    p.outputParameters.velocity = true;
    return p;
}

void Queue(stkFrameMain* main, const stkParameters& p) {
    CHILD_CHECK(main->SetParamsToGui(p));
    wxButton* add = stktest::FindButton(main, "Add to queue");
    CHILD_CHECK(add != nullptr);
    wxCommandEvent click(wxEVT_BUTTON, add->GetId());
    click.SetEventObject(add);
    add->GetEventHandler()->ProcessEvent(click);
}

// Every file of the run folder, or none when there is no folder.
wxArrayString FilesOf(const stkParameters& p) {
    wxArrayString files;
    if (wxFileName::DirExists(p.GetRunOutputDir())) wxDir::GetAllFiles(p.GetRunOutputDir(), &files);
    return files;
}

// The run log says that some of the run's propagations were done, and not all.
bool StoppedHalfWay(const stkParameters& p) {
    wxTextFile log(p.GetRunOutputDir() + "Stavik.log");
    if (!log.Open()) return false;
    for (size_t i = 0; i < log.GetLineCount(); ++i) {
        unsigned long done = 0, total = 0;
        const wxString line = log.GetLine(i).AfterFirst(' ');
        if (line.StartsWith("Propagations: ") && line.Mid(14).BeforeFirst(' ').ToULong(&done) &&
            line.AfterFirst('f').AfterFirst(' ').BeforeFirst(' ').ToULong(&total)) {
            return done > 0 && done < total;
        }
    }
    return false;
}

wxString LastLogLine(const stkParameters& p) {
    wxTextFile log(p.GetRunOutputDir() + "Stavik.log");
    if (!log.Open() || log.GetLineCount() == 0) return wxString();
    return log.GetLastLine();
}

}  // namespace

// SIGTERM four seconds into a window run ended the process at once: ten "-tmp" rasters stayed
// behind and the run log had no end. The window program now does what the batch run does: the
// run is cancelled at its next safe point, its temporary files are deleted, its log ends saying
// how it ended, the waiting run leaves nothing, and the program exits through its clean-up with
// 128 + 15. A second signal during the clean-up only says so.
TEST(WindowSignalsDeathTest, TerminationDuringARunCancelsItAndExitsWith143) {
    stktest::TempDir dir;
    const stkParameters running = WriteScene(dir, "terminated");
    stkParameters waiting = running;
    waiting.runName = "waiting";
    EXPECT_EXIT(
        {
            // As the program's main installs them.
            InstallBatchSignalHandlers();
            InstallHangUpHandler();
            stktest::DialogAnswerer dialogs(wxID_NO);
            stavikApp& app = wxGetApp();
            CHILD_CHECK(app.OnInit());
            stkFrameMain* main = app.GetMainWindow();
            CHILD_CHECK(main != nullptr);
            // The signal comes in the middle of the run, as its second tile of four starts; an
            // impatient user sends it again.
            bool sent = false;
            main->Bind(stkEVT_RUN_PROGRESS, [&sent](wxThreadEvent& event) {
                event.Skip();
                if (sent || event.GetInt() < 50) return;
                kill(getpid(), SIGTERM);
                kill(getpid(), SIGTERM);
                sent = true;
            });
            Queue(main, running);
            Queue(main, waiting);

            const int code = app.OnRun();
            app.OnExit();
            CHILD_CHECK(sent);
            CHILD_CHECK(dialogs.Dialogs().empty());
            const wxArrayString files = FilesOf(running);
            for (const wxString& file : files) {
                std::fprintf(stderr, "left: %s\n", static_cast<const char*>(file.utf8_str()));
                CHILD_CHECK(!file.Contains("-tmp"));
                CHILD_CHECK(!file.EndsWith(".tif"));
            }
            CHILD_CHECK(LastLogLine(running).EndsWith("Calculation cancelled: no final file was written."));
            CHILD_CHECK(StoppedHalfWay(running));
            CHILD_CHECK(!wxFileName::DirExists(waiting.GetRunOutputDir()));
            std::fprintf(stderr, "the window program ended with %d\n", code);
            std::fflush(stderr);
            _exit(code);
        },
        ::testing::ExitedWithCode(143),
        "Stavik received SIGTERM(.|\n)*Stavik is already ending(.|\n)*the window program ended with 143");
}

// Without a run, SIGINT and SIGHUP end the program at once, through its clean-up, with 128 plus
// their number.
TEST(WindowSignalsDeathTest, InterruptAndHangUpEndTheProgramWithTheirExitCodes) {
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                // The program leaves a hang-up that its starter ignores (nohup) ignored: here it
                // must reach the handler whatever the test runner ignores.
                ::signal(SIGHUP, SIG_DFL);
                InstallBatchSignalHandlers();
                InstallHangUpHandler();
                stavikApp& app = wxGetApp();
                CHILD_CHECK(app.OnInit());
                kill(getpid(), signal);
                const int code = app.OnRun();
                app.OnExit();
                std::fprintf(stderr, "the window program ended with %d\n", code);
                std::fflush(stderr);
                _exit(code);
            },
            ::testing::ExitedWithCode(128 + signal), "the window program ended with");
    }
}
