// Runs from the window: queued with "Add to queue", executed one at a time on their run threads,
// followed, paused, resumed and cancelled from their panels, and waited for when the window
// closes. Real runs on a small scene of four tiles; their rasters are compared with the batch run
// of the same parameter set (the stavik executable), bit for bit.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dir.h>
#include <wx/timer.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/textfile.h>
#include <wx/weakref.h>

#include "DialogAnswerer.h"
#include "MainWindowTestSupport.h"
#include "TestHelpers.h"
#include "WindowCapture.h"
#include "runs/stkEvents.h"
#include "base/stkLog.h"
#include "run/stkRunFolder.h"
#include "run/stkRunAdmission.h"
#include "run/stkThreadsManager.h"
#include "stkBitmaps.h"
#include "stkDialogClosing.h"
#include "runs/stkFrameRuns.h"
#include "stkMainWindow.h"
#include "runs/stkPanelRun.h"
#include "runs/stkRun.h"

extern char** environ;

using stktest::DialogAnswerer;
using stktest::DispatchUntil;
using stktest::ShownMessages;
using stktest::TempDir;
using stktest::TestMain;

using stktest::Click;

namespace {

const char* const kOutputSuffixes[] = {"_susceptibility_max.tif", "_susceptibility_sum.tif", "_extent_tot.tif",
                                       "_nb_propagations.tif",    "_velocity.tif",           "_energy.tif"};

// A slope falling to the south over four tiles in a row (3100 cells of 10 m), 10 m a row from
// `top` at its first row, with a little relief across it.
RasterMatrix SlopeToTheSouth(int rows, double top) {
    const int cols = 3 * 1020 + 40;
    RasterMatrix heights(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) heights(r, c) = top - 10.0 * r + 0.3 * ((c * 7) % 13);
    }
    return heights;
}

// The DEM and the sources of a scene: "dem.tif" and "sources.tif" in its folder.
void WriteScene(const TempDir& dir, const RasterMatrix& heights, const RasterMatrix& sources) {
    stktest::RasterSpec layout;
    layout.originX = 2600000.0;
    layout.originY = 1200000.0;
    layout.cellSize = 10.0;
    layout.projectionEpsg = "EPSG:2056";
    EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), heights, layout));
    EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("sources.tif"), sources, layout));
}

// The slope over 40 rows, with 12 source cells under the top edge of each tile (two batches per
// tile).
struct Scene {
    Scene() {
        const RasterMatrix heights = SlopeToTheSouth(40, 1000.0);
        RasterMatrix sources = RasterMatrix::Zero(heights.rows(), heights.cols());
        for (int tile = 0; tile < 4; ++tile) {
            for (int k = 0; k < 12; ++k) sources(3, tile * 1020 + 10 + 80 * k) = 1.0;
        }
        WriteScene(dir, heights, sources);
    }

    // The parameter set of a run named `name`, as the window would take it: every raster output,
    // or (making a run quicker) the maximum susceptibility alone.
    stkParameters Run(const wxString& name, bool allOutputs = false, const wxString& dem = wxString()) const {
        stkParameters p;
        p.runName = name;
        p.demPath = dem.IsEmpty() ? wxString(dir.File("dem.tif")) : dem;
        p.sourcesPath = dir.File("sources.tif");
        p.SetOutputDir(dir.File("runs"));
        p.sourceCondition = GT;
        p.sourceValue = 0.0;
        p.spreadingParameters.algorithm = "holmgren";
        p.spreadingParameters.holmgrenExponent = 4.0;
        p.spreadingParameters.holmgrenDh = 1.0;
        p.persistenceParameters.algorithm = "weights";
        p.persistenceParameters.weightsOption = "default";
        p.frictionParameters.algorithm = "reach-angle";
        p.frictionParameters.reachAngle = 25.0;
        p.frictionParameters.maxVelocity = 30.0;
        OutputParameters& o = p.outputParameters;
        for (size_t type = 0; type < kOutputTypesNb; ++type) {
            o.Select(type, type == SusceptibilityMax || (allOutputs && IsRasterOutput(type)));
        }
        return p;
    }

    TempDir dir;
};

// The batch run of the scene: the stavik executable on the command line, with no display, once
// per scene, at the window tests' log level. Returns its folder; its outputs are named after the
// run "batch".
wxString RunBatch(const Scene& scene) {
    const wxString name = "batch";
    const wxString folder = scene.dir.File("batch/") + name + "/";
    if (wxFileName::DirExists(folder)) return folder;
    const stkParameters p = scene.Run(name, true);
    const std::vector<std::string> args = {
        STK_STAVIK_EXECUTABLE,
        "--dem", p.demPath.ToStdString(), "--sources", p.sourcesPath.ToStdString(), "--sources-val", "gt0",
        "--spreading-algo", "holmgren", "--holmgren-x", "4", "--holmgren-dh", "1",
        "--persistence-algo", "weights", "--weights", "default",
        "--friction-algo", "reach-angle", "--reach-angle", "25", "--max-velocity", "30",
        "--output", "1,2,3,4,5,6", "--output-path", scene.dir.File("batch"), "--run-name", name.ToStdString(),
        "--threads-nb", "2", "--log-level", "3"};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, STK_STAVIK_EXECUTABLE, nullptr, nullptr, argv.data(), environ), 0);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch run failed: " << status;
    return folder;
}

// Every output of the window's run holds the batch run's cells, bit for bit. (The files differ in
// their metadata: each names its own run.)
void ExpectSameRasters(const stkParameters& windowRun, const wxString& batchFolder) {
    ASSERT_TRUE(windowRun.outputParameters.IsSelected(ExtentSum)) << "a run with every output";
    for (const char* suffix : kOutputSuffixes) {
        SCOPED_TRACE(suffix);
        const RasterMatrix mine = stktest::ReadRaster((windowRun.GetOutputBasePath() + suffix).ToStdString());
        const RasterMatrix batch = stktest::ReadRaster((batchFolder + "batch" + suffix).ToStdString());
        ASSERT_GT(mine.size(), 0);
        ASSERT_EQ(mine.rows(), batch.rows());
        ASSERT_EQ(mine.cols(), batch.cols());
        EXPECT_EQ(std::memcmp(mine.data(), batch.data(), sizeof(double) * mine.size()), 0)
            << "the window's raster differs from the batch run's";
        EXPECT_GT(mine.maxCoeff(), 0.0) << "the run reached some cells";
    }
}

bool HasFinalOutputs(const stkParameters& p) {
    for (const char* suffix : kOutputSuffixes) {
        if (wxFileName::FileExists(p.GetOutputBasePath() + suffix)) return true;
    }
    return false;
}

std::vector<wxString> LogLines(const stkParameters& p) {
    // The lines that the run thread logged reach the file when the window thread delivers them.
    wxLog::FlushActive();
    std::vector<wxString> lines;
    wxTextFile file(p.GetRunOutputDir() + "Stavik.log");
    if (!file.Open()) return lines;
    for (size_t i = 0; i < file.GetLineCount(); ++i) lines.push_back(file.GetLine(i));
    return lines;
}

std::string DumpLog(const stkParameters& p) {
    std::string text;
    for (const wxString& line : LogLines(p)) text += line.utf8_string() + "\n";
    return text;
}

int CountLines(const std::vector<wxString>& lines, const wxString& part) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&part](const wxString& line) { return line.Contains(part); }));
}

// A line of a run log as a kind of line: without its time, the run's name, its numbers and what
// follows its label. Two logs of the same run tell the same kinds of lines.
std::string LineKind(const wxString& line, const wxString& runName) {
    wxString text = line.AfterFirst(':').AfterFirst(':').AfterFirst(':').Trim(false);
    text.Replace(runName, "<run>");
    if (text.Contains(": ")) text = text.BeforeFirst(':');
    std::string kind;
    for (wxUniChar c : text) kind += wxIsdigit(c) ? '#' : static_cast<char>(c.GetValue() < 128 ? c.GetValue() : '?');
    return kind;
}

std::vector<std::string> LineKinds(const std::vector<wxString>& lines, const wxString& runName) {
    std::vector<std::string> kinds;
    for (const wxString& line : lines) kinds.push_back(LineKind(line, runName));
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// Runs a command line through a POSIX shell; its exit status.
int RunThroughShell(const wxString& line) {
    const std::string command = line.utf8_string();
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes of the files in a folder: they grow while a run writes.
long long FolderBytes(const wxString& folder) {
    wxArrayString files;
    if (wxFileName::DirExists(folder)) wxDir::GetAllFiles(folder, &files);
    long long bytes = 0;
    for (const wxString& file : files) {
        const wxULongLong size = wxFileName::GetSize(file);
        if (size != wxInvalidSize) bytes += static_cast<long long>(size.GetValue());
    }
    return bytes;
}

// The temporary files ("-tmp") left in the run's folder.
std::vector<wxString> TemporaryFiles(const stkParameters& p) {
    std::vector<wxString> names;
    wxArrayString files;
    if (wxFileName::DirExists(p.GetRunOutputDir())) wxDir::GetAllFiles(p.GetRunOutputDir(), &files);
    for (const wxString& file : files) {
        if (file.Contains("-tmp")) names.push_back(file);
    }
    return names;
}

wxBitmapButton* PanelButton(stkPanelRun* panel, int index) {
    int seen = 0;
    for (wxWindow* child : panel->GetChildren()) {
        if (auto* button = wxDynamicCast(child, wxBitmapButton)) {
            if (seen++ == index) return button;
        }
    }
    return nullptr;
}

bool ShowsPicture(wxBitmapButton* button, const wxBitmap* picture) {
    if (!button || !picture || !button->GetBitmapLabel().IsOk()) return false;
    const wxImage shown = button->GetBitmapLabel().ConvertToImage();
    const wxImage expected = picture->ConvertToImage();
    return shown.GetSize() == expected.GetSize() &&
           std::equal(shown.GetData(), shown.GetData() + 3 * shown.GetWidth() * shown.GetHeight(), expected.GetData());
}

class RunQueue : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The window's log target under the run log, as the program has it: the run logs' chain is
        // installed in front of it on the window thread.
        messages = new ShownMessages();  // owned by the log from here on
        delete wxLog::SetActiveTarget(messages);
        stkLog::GetInstance()->Install();
        stkLog::SetLogLevel(3);
        GetThreadsManager()->SetMaxThreadsNb(2);
        scene = new Scene();  // deleted in TearDownTestSuite
    }
    static void TearDownTestSuite() {
        delete scene;
        scene = nullptr;
    }

    void SetUp() override {
        main = new TestMain();  // owned by the framework; destroyed by TearDown or by its own close
        window = main;
        SetMainWindow(main);
        main->Init();
        progress.clear();
        main->Bind(stkEVT_RUN_PROGRESS, [this](wxThreadEvent& event) {
            progress.push_back(std::make_pair(static_cast<int>(event.GetExtraLong()), event.GetInt()));
            event.Skip();
        });
        messages->shown.clear();
    }
    void TearDown() override {
        if (window) window->Destroy();
        stktest::ProcessEvents(50);
    }

    // What moves while runs go: their progress events and the lines they log.
    long long Activity() const { return static_cast<long long>(progress.size()) + messages->records; }
    // Lets the window handle its events until the condition holds; false only when the runs have
    // shown no sign of life for a long time.
    bool Await(const std::function<bool()>& condition) {
        return DispatchUntil(condition, [this]() { return Activity(); });
    }

    // Fills the controls with the set and presses "Add to queue".
    void Queue(const stkParameters& p) {
        ASSERT_TRUE(main->SetParamsToGui(p));
        Click(main->m_buttonAddToQueue);
    }
    stkFrameRuns* Runs() { return main->GetFrameRuns(); }
    stkPanelRun* Panel(int index) { return Runs()->GetRunPanel(index); }
    bool QueueEmpty() { return main->GetRunQueue().GetRunsNb() == 0; }
    bool Held() {
        std::lock_guard<std::recursive_mutex> guard(main->GetRunQueue().GetRunLock());
        return main->GetRunQueue().GetRunThread() && main->GetRunQueue().GetRunThread()->IsRunHeld();
    }
    std::vector<int> PanelIds() {
        std::vector<int> ids;
        for (int i = 0; i < Runs()->GetRunPanelsNb(); ++i) ids.push_back(Panel(i)->GetRunId());
        return ids;
    }
    std::vector<int> ProgressOf(int runId) {
        std::vector<int> percents;
        for (const auto& event : progress) {
            if (event.first == runId) percents.push_back(event.second);
        }
        return percents;
    }

    static ShownMessages* messages;  // the window log target; owned by the log
    static Scene* scene;
    TestMain* main = nullptr;
    wxWeakRef<stkFrameMain> window;
    std::vector<std::pair<int, int>> progress;  // run id, percentage: the progress events handled
};

ShownMessages* RunQueue::messages = nullptr;
Scene* RunQueue::scene = nullptr;

}  // namespace

// Two runs queued at once run one after the other; each gives the batch run's rasters, and each
// run log holds its own run's lines only.
TEST_F(RunQueue, TwoQueuedRunsFinishInTurnWithTheBatchRunsRasters) {
    const stkParameters first = scene->Run("first", true);
    const stkParameters second = scene->Run("second", true);
    Queue(first);
    Queue(second);
    EXPECT_FALSE(Runs()->IsPlaceholderShown());
    ASSERT_EQ(PanelIds(), (std::vector<int>{0, 1}));
    // The waiting run's pause button waits for its turn.
    EXPECT_FALSE(PanelButton(Panel(1), 0)->IsEnabled());

    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_TRUE(Runs()->IsPlaceholderShown());
    EXPECT_EQ(Runs()->GetRunPanelsNb(), 0);
    EXPECT_TRUE(messages->shown.empty()) << messages->shown.front();

    // Each run's progress grows to 100 in quarters, the first run's before the second's.
    EXPECT_EQ(ProgressOf(0), (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(ProgressOf(1), (std::vector<int>{25, 50, 75, 100}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, 0);
    EXPECT_EQ(progress.back().first, 1);

    const wxString batch = RunBatch(*scene);
    ExpectSameRasters(first, batch);
    ExpectSameRasters(second, batch);

    for (const stkParameters& run : {first, second}) {
        SCOPED_TRACE(run.runName);
        const std::vector<wxString> lines = LogLines(run);
        EXPECT_EQ(CountLines(lines, "Getting parameters."), 1);
        EXPECT_EQ(CountLines(lines, "Stavik version"), 1);
        EXPECT_EQ(CountLines(lines, "Calculation over."), 1);
        EXPECT_FALSE(stkRunFolder::IsClaimed(run));
    }
}

// A window run's log held 9 lines against a batch run's 20: it now tells what the batch run's log
// tells, kind for kind, with the command line that repeats the run in place of the one that
// started it. That command, read by a shell and run, gives the same rasters.
TEST_F(RunQueue, RunLogTellsWhatABatchRunLogTellsWithTheCommandThatRepeatsTheRun) {
    const stkParameters run = scene->Run("logged", true);
    Queue(run);
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    const wxString batch = RunBatch(*scene);
    const std::vector<wxString> lines = LogLines(run);
    std::vector<wxString> batchLines;
    wxTextFile batchLog(batch + "Stavik.log");
    ASSERT_TRUE(batchLog.Open());
    for (size_t i = 0; i < batchLog.GetLineCount(); ++i) batchLines.push_back(batchLog.GetLine(i));
    std::vector<std::string> expected = LineKinds(batchLines, "batch");
    std::replace(expected.begin(), expected.end(), std::string("Command line"), std::string("Command line of the same run"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LineKinds(lines, run.runName), expected) << DumpLog(run);

    const wxString prefix = "Command line of the same run: stavik ";
    wxString command;
    for (const wxString& line : lines) {
        if (line.Contains(prefix)) command = line.AfterFirst(':').AfterFirst(':').AfterFirst(':').Mid(prefix.length() + 1);
    }
    ASSERT_FALSE(command.empty()) << DumpLog(run);
    // The window's run goes aside; the command makes it again, in the same folder.
    const wxString windowFolder = scene->dir.File("logged-by-the-window/");
    ASSERT_TRUE(wxRenameFile(run.GetRunOutputDir(), windowFolder));
    ASSERT_EQ(RunThroughShell(wxString(STK_STAVIK_EXECUTABLE) + " " + command + " --quiet"), 0) << command;
    for (const char* suffix : kOutputSuffixes) {
        SCOPED_TRACE(suffix);
        const RasterMatrix again = stktest::ReadRaster((run.GetOutputBasePath() + suffix).ToStdString());
        const RasterMatrix window = stktest::ReadRaster((windowFolder + run.runName + suffix).ToStdString());
        ASSERT_GT(again.size(), 0);
        ASSERT_EQ(again.rows(), window.rows());
        ASSERT_EQ(again.cols(), window.cols());
        EXPECT_EQ(std::memcmp(again.data(), window.data(), sizeof(double) * again.size()), 0);
    }
}

// A run held by a pause starts no tile: its progress and gauge stand and nothing is written;
// resumed from its panel, it runs to its end with the batch run's rasters.
TEST_F(RunQueue, PausedRunStandsStillAndResumes) {
    const stkParameters held = scene->Run("held", true);
    main->holdAtStart.insert(0);
    Queue(held);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    stktest::ProcessEvents(300);
    EXPECT_TRUE(ProgressOf(0).empty());
    EXPECT_EQ(Panel(0)->GetProgress(), 0);
    EXPECT_FALSE(HasFinalOutputs(held));
    EXPECT_TRUE(Held());

    Click(PanelButton(Panel(0), 0));  // resume
    ASSERT_TRUE(Await([this]() { return !Held(); }));
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_EQ(ProgressOf(0), (std::vector<int>{25, 50, 75, 100}));
    ExpectSameRasters(held, RunBatch(*scene));
}

// Paused from its panel while it runs, a run is held at its next safe point: the panel shows the
// resume picture and the progress stands while it is held; resumed, it completes. (A run that ends
// before the pause reaches it is tried again.)
TEST_F(RunQueue, PauseFromThePanelStopsTheProgressAndResumeContinuesIt) {
    bool caught = false;
    stkParameters paused;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        paused = scene->Run(wxString::Format("paused-%d", attempt), true);
        const int runId = attempt;
        bool clicked = false;
        main->Bind(stkEVT_RUN_PROGRESS, [&](wxThreadEvent& event) {
            event.Skip();
            if (clicked || event.GetExtraLong() != runId) return;
            clicked = true;
            // The user clicks pause as the first progress shows.
            main->CallAfter([this]() {
                if (Runs()->GetRunPanelsNb() > 0) Click(PanelButton(Panel(0), 0));
            });
        });
        Queue(paused);
        ASSERT_TRUE(Await([this]() { return Held() || QueueEmpty(); }));
        caught = Held();
        if (!caught) continue;

        EXPECT_TRUE(ShowsPicture(PanelButton(Panel(0), 0), g_bitmapResume));
        stktest::ProcessEvents(100);
        const std::vector<int> before = ProgressOf(runId);
        const int gauge = Panel(0)->GetProgress();
        stktest::ProcessEvents(300);
        EXPECT_EQ(ProgressOf(runId), before);
        EXPECT_EQ(Panel(0)->GetProgress(), gauge);
        EXPECT_FALSE(HasFinalOutputs(paused));

        Click(PanelButton(Panel(0), 0));  // resume
        ASSERT_TRUE(Await([this]() { return Runs()->GetRunPanelsNb() == 0 || !Held(); }));
        if (Runs()->GetRunPanelsNb() > 0) {
            EXPECT_TRUE(ShowsPicture(PanelButton(Panel(0), 0), g_bitmapPause));
        }
        ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
        EXPECT_EQ(ProgressOf(runId).back(), 100);
    }
    ASSERT_TRUE(caught) << "every run ended before its pause";
    ExpectSameRasters(paused, RunBatch(*scene));
}

// A waiting run's cancel removes it at once, without a question; the running run goes on, and so
// does the queue after it. The cancelled run never started: it leaves no folder (it left an empty
// one with an empty log).
TEST_F(RunQueue, CancellingAWaitingRunRemovesItAtOnce) {
    const stkParameters running = scene->Run("running");
    const stkParameters waiting = scene->Run("waiting");
    const stkParameters last = scene->Run("last");
    main->holdAtStart.insert(0);
    Queue(running);
    Queue(waiting);
    Queue(last);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    ASSERT_EQ(PanelIds(), (std::vector<int>{0, 1, 2}));

    DialogAnswerer answers(wxID_NO);
    Click(PanelButton(Panel(1), 1));  // cancel "waiting"
    ASSERT_TRUE(Await([this]() { return PanelIds().size() == 2; }));
    EXPECT_EQ(PanelIds(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_TRUE(Held());
    EXPECT_FALSE(stkRunFolder::IsClaimed(waiting));
    EXPECT_FALSE(wxFileName::DirExists(waiting.GetRunOutputDir()));

    Click(PanelButton(Panel(0), 0));  // resume "running"
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_TRUE(HasFinalOutputs(running));
    EXPECT_FALSE(HasFinalOutputs(waiting));
    EXPECT_TRUE(HasFinalOutputs(last));
    EXPECT_TRUE(ProgressOf(1).empty());
}

// The running run's cancel asks first; No changes nothing. Yes on a paused run lets it go and
// cancels it: it writes no final file, and the next run's outputs are complete and correct.
TEST_F(RunQueue, CancellingTheRunningRunAsksThenTheNextRunIsComplete) {
    const stkParameters cancelled = scene->Run("cancelled");
    const stkParameters next = scene->Run("next", true);
    main->holdAtStart.insert(0);
    Queue(cancelled);
    Queue(next);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    {
        DialogAnswerer answers(wxID_NO);
        Click(PanelButton(Panel(0), 1));
        ASSERT_TRUE(Await([&answers]() { return !answers.Dialogs().empty(); }));
        stktest::ProcessEvents(100);
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_EQ(answers.Dialogs()[0].caption, "Cancel run");
        EXPECT_EQ(answers.Dialogs()[0].message, "Do you really want to stop the calculations?");
        EXPECT_TRUE(Held());
        EXPECT_EQ(PanelIds(), (std::vector<int>{0, 1}));
    }
    DialogAnswerer answers(wxID_YES);
    Click(PanelButton(Panel(0), 1));
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_FALSE(HasFinalOutputs(cancelled));
    const std::vector<wxString> lines = LogLines(cancelled);
    EXPECT_EQ(CountLines(lines, "Calculation over."), 0);
    EXPECT_EQ(CountLines(lines, "Calculation cancelled"), 1) << "the log says how the run ended";
    ExpectSameRasters(next, RunBatch(*scene));
}

// A run whose DEM cannot be read when its turn comes fails with its error, and the next run starts.
TEST_F(RunQueue, RunWhoseDemCannotBeReadDoesNotStallTheQueue) {
    ASSERT_TRUE(wxCopyFile(scene->dir.File("dem.tif"), scene->dir.File("spoilt-dem.tif")));
    const stkParameters first = scene->Run("before");
    const stkParameters spoilt = scene->Run("spoilt", false, scene->dir.File("spoilt-dem.tif"));
    const stkParameters after = scene->Run("after");
    main->holdAtStart.insert(0);
    Queue(first);
    Queue(spoilt);
    Queue(after);
    ASSERT_EQ(PanelIds(), (std::vector<int>{0, 1, 2}));
    // Accepted when queued; garbage by the time it runs.
    ASSERT_TRUE(stktest::WriteFileBytes(scene->dir.File("spoilt-dem.tif"), "not a raster"));
    Click(PanelButton(Panel(0), 0));
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_TRUE(HasFinalOutputs(first));
    EXPECT_FALSE(HasFinalOutputs(spoilt));
    EXPECT_TRUE(HasFinalOutputs(after));
    EXPECT_TRUE(messages->Contains("spoilt-dem.tif")) << "the DEM's error is shown";
    EXPECT_EQ(CountLines(LogLines(spoilt), "Calculation over."), 0) << DumpLog(spoilt);
    EXPECT_EQ(CountLines(LogLines(after), "Calculation over."), 1);
}

// A run whose thread cannot be started is removed with its error, and the next one starts: the
// queue never stands still. Queued alone, the queue is empty again at once.
TEST_F(RunQueue, RunWhoseThreadCannotStartIsRemovedAndTheNextStarts) {
    main->failToStart.insert(0);
    Queue(scene->Run("unstartable"));
    stktest::ProcessEvents(50);
    EXPECT_TRUE(QueueEmpty());
    EXPECT_TRUE(Runs()->IsPlaceholderShown());
    EXPECT_TRUE(messages->Contains("Can't create the run thread!"));
    EXPECT_FALSE(stkRunFolder::IsClaimed(scene->Run("unstartable")));

    main->holdAtStart.insert(1);
    main->failToStart.insert(2);
    const stkParameters first = scene->Run("first-after");
    const stkParameters third = scene->Run("third-after");
    Queue(first);
    Queue(scene->Run("second-unstartable"));
    Queue(third);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    Click(PanelButton(Panel(0), 0));
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_TRUE(HasFinalOutputs(first));
    EXPECT_TRUE(HasFinalOutputs(third));
}

// The window forgets the ended thread when its finished event is handled: a run added right then
// starts at once.
TEST_F(RunQueue, RunAddedAsTheLastRunEndsStarts) {
    Queue(scene->Run("only"));
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_EQ(main->GetRunQueue().GetRunThread(), nullptr);
    const stkParameters later = scene->Run("later");
    Queue(later);
    EXPECT_NE(main->GetRunQueue().GetRunThread(), nullptr);
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_TRUE(HasFinalOutputs(later));
}

// A run thread ends, its manager with its tiles, datasets and results deleted, while the window
// thread holds the window's lock: nothing at the end of a run waits for that lock.
TEST_F(RunQueue, RunEndsWhileTheWindowHoldsItsLock) {
    const stkParameters run = scene->Run("locked-out");
    main->holdAtStart.insert(0);
    Queue(run);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    bool ended = false;
    {
        std::lock_guard<std::recursive_mutex> guard(main->GetRunQueue().GetRunLock());
        stkThreadRun* thread = main->GetRunQueue().GetRunThread();
        ASSERT_NE(thread, nullptr);
        thread->ResumeRun();
        // No event is handled meanwhile: what moves is what the run writes.
        ended = stktest::WaitUntil([thread]() { return !thread->IsAlive(); },
                                   [&run]() { return FolderBytes(run.GetRunOutputDir()); });
    }
    EXPECT_TRUE(ended) << "the run thread waited for the window's lock";
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
    EXPECT_TRUE(HasFinalOutputs(run));
    EXPECT_FALSE(stkRunFolder::IsClaimed(run));
}

// Pause and cancel events carry the run id: an event for another run never acts on the running one.
TEST_F(RunQueue, PauseAndCancelEventsActOnTheirOwnRunOnly) {
    main->holdAtStart.insert(0);
    Queue(scene->Run("own"));
    Queue(scene->Run("other"));
    ASSERT_TRUE(Await([this]() { return Held(); }));
    DialogAnswerer answers(wxID_YES);
    wxCommandEvent pause(stkEVT_RUN_PAUSE_TOGGLE, 0);
    pause.SetInt(1);  // the waiting run
    main->GetEventHandler()->ProcessEvent(pause);
    EXPECT_TRUE(Held());
    wxCommandEvent cancel(stkEVT_RUN_CANCEL, 0);
    cancel.SetInt(7);  // no such run
    main->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(PanelIds(), (std::vector<int>{0, 1}));
    pause.SetInt(0);
    main->GetEventHandler()->ProcessEvent(pause);
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
}

// Closing the main window during a run froze it: it handled no event until the run ended, and
// the window manager offered to end the process. The window now goes on answering while it waits
// (its timers and painting go on), shows which run it waits for and how far it has come, and goes
// once the run has ended; the run completes as if nothing had happened, and the waiting runs are
// dropped without a trace.
TEST_F(RunQueue, ClosingDuringARunKeepsTheWindowAnsweringUntilTheRunHasEnded) {
    const stkParameters running = scene->Run("closing", true);
    const stkParameters dropped = scene->Run("dropped");
    wxWeakRef<wxWindow> runs(Runs());
    main->Show();
    Queue(running);
    Queue(dropped);
    const int runningId = PanelIds().front();
    // Timer events handled while the window waits for its run, and the progress its dialog showed.
    // The run is shorter than the queue's own refresh of its progress, and its tiles are all
    // reached before its first propagation ends: the timer tells the queue of progress, as the
    // run's tile events do, so that the dialog shows the run's work done as it goes.
    int ticks = 0;
    int shownProgress = -1;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!window || !main->GetDialogClosing()) return;
        ++ticks;
        wxThreadEvent tile(stkEVT_RUN_PROGRESS);
        tile.SetExtraLong(runningId);
        main->GetEventHandler()->ProcessEvent(tile);
        shownProgress = std::max(shownProgress, main->GetDialogClosing()->GetProgress());
    });
    timer.Start(10);

    main->Close();
    ASSERT_TRUE(window) << "the window waits for its run";
    stkDialogClosing* dialog = main->GetDialogClosing();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetRunName(), "closing");
    EXPECT_TRUE(dialog->GetMessage().Contains("\"closing\""));
    EXPECT_FALSE(main->IsEnabled()) << "the dialog of the close is the only window that takes input";
    main->Close();  // asked again: changes nothing
    EXPECT_EQ(main->GetDialogClosing(), dialog);

    ASSERT_TRUE(Await([this]() { return !window; }));
    timer.Stop();
    EXPECT_GT(ticks, 0) << "timer events were handled while the window waited";
    EXPECT_GT(shownProgress, 0) << "the dialog followed the run's progress";
    EXPECT_FALSE(runs);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(CountLines(LogLines(running), "Calculation over."), 1) << DumpLog(running);
    ExpectSameRasters(running, RunBatch(*scene));
    EXPECT_FALSE(wxFileName::DirExists(dropped.GetRunOutputDir())) << "a run that never started leaves nothing";
}

// Closing the window while its run is paused lets the run go and waits for its end (it never
// hangs); the runs that wait are dropped with their panels, and both windows go.
TEST_F(RunQueue, ClosingWhileARunIsPausedResumesItAndWaits) {
    const stkParameters paused = scene->Run("closing-paused");
    const stkParameters dropped = scene->Run("dropped");
    wxWeakRef<wxWindow> runs(Runs());
    main->holdAtStart.insert(0);
    Queue(paused);
    Queue(dropped);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    wxWeakRef<wxWindow> droppedPanel(Panel(1));
    main->Close();
    ASSERT_TRUE(Await([this]() { return !window; }));
    EXPECT_TRUE(HasFinalOutputs(paused));
    EXPECT_FALSE(HasFinalOutputs(dropped));
    EXPECT_FALSE(stkRunFolder::IsClaimed(dropped));
    EXPECT_FALSE(wxFileName::DirExists(dropped.GetRunOutputDir())) << "a run that never started leaves nothing";
    EXPECT_FALSE(droppedPanel);
    EXPECT_FALSE(runs);
}

// The dialog of the close cancels the run it waits for, after the question of the run's panel:
// the run ends as a cancelled run (no final file, no temporary file, its log says so), and the
// window goes.
TEST_F(RunQueue, RunCancelledFromTheDialogOfTheCloseEndsAsCancelled) {
    const stkParameters cancelled = scene->Run("cancelled-at-close", true);
    const stkParameters dropped = scene->Run("dropped-at-close");
    main->holdAtStart.insert(0);
    Queue(cancelled);
    Queue(dropped);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    main->Close();
    {
        // The close lets the run go; held again at its next safe point, it waits for the user.
        std::lock_guard<std::recursive_mutex> guard(main->GetRunQueue().GetRunLock());
        ASSERT_NE(main->GetRunQueue().GetRunThread(), nullptr);
        main->GetRunQueue().GetRunThread()->PauseRun();
    }
    stkDialogClosing* dialog = main->GetDialogClosing();
    ASSERT_NE(dialog, nullptr);
    DialogAnswerer answers(wxID_YES);
    Click(dialog->GetCancelButton());
    ASSERT_TRUE(Await([this]() { return !window; }));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].caption, "Cancel run");
    EXPECT_EQ(answers.Dialogs()[0].message, "Do you really want to stop the calculations?");
    EXPECT_FALSE(HasFinalOutputs(cancelled));
    EXPECT_EQ(TemporaryFiles(cancelled), std::vector<wxString>());
    const std::vector<wxString> lines = LogLines(cancelled);
    EXPECT_EQ(CountLines(lines, "Calculation cancelled"), 1) << DumpLog(cancelled);
    EXPECT_EQ(CountLines(lines, "Calculation over."), 0);
    EXPECT_FALSE(wxFileName::DirExists(dropped.GetRunOutputDir()));
}

// A signal that asks the program to end (CloseCancellingRun) cancels the run without a question
// and closes the window the same way.
TEST_F(RunQueue, EndingTheProgramCancelsTheRunWithoutAQuestion) {
    const stkParameters cancelled = scene->Run("ended", true);
    const stkParameters dropped = scene->Run("dropped-at-end");
    main->holdAtStart.insert(0);
    Queue(cancelled);
    Queue(dropped);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    DialogAnswerer answers(wxID_NO);
    main->CloseCancellingRun();
    ASSERT_NE(main->GetDialogClosing(), nullptr);
    EXPECT_TRUE(main->GetDialogClosing()->IsCancelling());
    main->CloseCancellingRun();  // a second signal changes nothing
    ASSERT_TRUE(Await([this]() { return !window; }));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_FALSE(HasFinalOutputs(cancelled));
    EXPECT_EQ(TemporaryFiles(cancelled), std::vector<wxString>());
    EXPECT_EQ(CountLines(LogLines(cancelled), "Calculation cancelled"), 1) << DumpLog(cancelled);
    EXPECT_FALSE(wxFileName::DirExists(dropped.GetRunOutputDir()));
}

// A main window destroyed by another program (a session manager, "xdotool windowclose") left the
// process running with the runs window alone on the screen. The program now closes as from the
// close box: it waits for the run under way, which completes, and then goes.
TEST_F(RunQueue, MainWindowDestroyedByAnotherProgramClosesOnceItsRunHasEnded) {
    const stkParameters running = scene->Run("orphaned");
    wxWeakRef<wxWindow> runs(Runs());
    main->Show();
    main->holdAtStart.insert(0);
    Queue(running);
    ASSERT_TRUE(Await([this]() { return Held(); }));
    ASSERT_TRUE(stktest::ProcessEventsUntil([this]() { return main->IsShownOnScreen(); }));
    stktest::ProcessEvents(100);
    ASSERT_TRUE(stktest::DestroyNativeWindow(main)) << "the window's native window was not found";
    ASSERT_TRUE(Await([this]() { return !window || main->GetDialogClosing(); }));
    ASSERT_TRUE(Await([this]() { return !window; }));
    EXPECT_FALSE(runs);
    EXPECT_TRUE(HasFinalOutputs(running));
    EXPECT_EQ(CountLines(LogLines(running), "Calculation over."), 1) << DumpLog(running);
}

// A cancel that reaches the run thread before its run has started is kept and honoured: the run
// writes no final file.
TEST(RunThread, CancelBeforeTheRunStartsIsHonoured) {
    Scene scene;
    const stkParameters p = scene.Run("early-cancel");
    ASSERT_TRUE(AdmitRun(p));
    wxEvtHandler window;
    int finishedId = -1;
    long result = -1;
    window.Bind(stkEVT_RUN_FINISHED, [&](wxThreadEvent& event) {
        finishedId = event.GetInt();
        result = event.GetExtraLong();
    });
    stkThreadRun thread(&window, p, 5);
    thread.Cancel();
    ASSERT_EQ(thread.Run(), wxTHREAD_NO_ERROR);
    thread.Wait();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(finishedId, 5);
    EXPECT_EQ(result, stkRunExecutor::Cancelled);
    EXPECT_EQ(thread.GetResult(), stkRunExecutor::Cancelled);
    EXPECT_FALSE(HasFinalOutputs(p));
    EXPECT_FALSE(stkRunFolder::IsClaimed(p));
}

namespace {

// One row of four tiles (160 rows of 3100 cells of 10 m) under a slope falling to the south, with
// a source cell every third cell under its top edge: a run of some seconds, whose propagations all
// come after the run has reached its last tile.
struct OneRowScene {
    OneRowScene() {
        const RasterMatrix heights = SlopeToTheSouth(160, 2000.0);
        RasterMatrix sources = RasterMatrix::Zero(heights.rows(), heights.cols());
        for (int c = 5; c < heights.cols() - 5; c += 3) sources(3, c) = 1.0;
        WriteScene(dir, heights, sources);
    }

    // A run of the scene with the settings of `like`'s runs.
    stkParameters Run(const Scene& like, const wxString& name) const {
        stkParameters p = like.Run(name, false, dir.File("dem.tif"));
        p.sourcesPath = dir.File("sources.tif");
        p.frictionParameters.reachAngle = 15.0;
        return p;
    }

    TempDir dir;
};

// "Propagations: 120 of 1032 (11%), ...": the propagations done and their total, when the line
// tells them.
bool ReadPropagations(const wxString& status, unsigned long& done, unsigned long& total) {
    if (!status.StartsWith("Propagations: ")) return false;
    const wxString counts = status.Mid(14);
    return counts.BeforeFirst(' ').ToULong(&done) && counts.AfterFirst(' ').AfterFirst(' ').BeforeFirst(' ').ToULong(&total);
}

}  // namespace

// The run's panel tells, under its gauge, the phase of the run under way with its counts, read
// again and again while the run runs: the line moves with the propagations done.
TEST_F(RunQueue, StatusLineMovesWithThePropagationsWhileTheRunRuns) {
    OneRowScene oneRow;
    Queue(oneRow.Run(*scene, "told"));
    std::vector<wxString> lines;  // the lines shown, each once
    unsigned long partway = 0;    // propagations done in a line that told some done and some left
    ASSERT_TRUE(Await([&]() {
        if (Runs()->GetRunPanelsNb() > 0) {
            const wxString status = Panel(0)->GetStatus();
            if (!status.empty() && (lines.empty() || lines.back() != status)) lines.push_back(status);
            unsigned long done = 0, total = 0;
            if (ReadPropagations(status, done, total) && done > 0 && done < total) partway = done;
        }
        return partway > 0 || QueueEmpty();
    }));
    EXPECT_GT(partway, 0u) << "no line told the propagations partway: " << ::testing::PrintToString(lines);
    ASSERT_TRUE(Await([this]() { return QueueEmpty(); }));
}

// On a DEM of one row of tiles the run reaches every tile before it makes its first propagation:
// the gauge, which was the share of the tiles reached, stood at 100 from the start. It shows the
// share of the propagations done: never ahead of them, below 100 once every tile is reached, and
// it stands still while the run is paused, though the batches already handed out finish.
TEST_F(RunQueue, GaugeFollowsThePropagationsDoneOnADemOfOneRowOfTiles) {
    OneRowScene oneRow;
    bool paused = false;
    main->Bind(stkEVT_RUN_PROGRESS, [&](wxThreadEvent& event) {
        event.Skip();
        if (paused || event.GetInt() < 100) return;
        // Every tile has been reached: the user pauses the run.
        paused = true;
        main->CallAfter([this]() {
            if (Runs()->GetRunPanelsNb() > 0) Click(PanelButton(Panel(0), 0));
        });
    });
    // The work done, as the run's model tells it, 0 to 100.
    auto workDone = [this]() {
        std::lock_guard<std::recursive_mutex> guard(main->GetRunQueue().GetRunLock());
        stkThreadRun* thread = main->GetRunQueue().GetRunThread();
        return thread ? thread->GetProgress().Take().GetPercent() : 100;
    };
    int ahead = 0;  // times the gauge was seen ahead of the work done
    auto gaugeBehindWork = [&]() {
        if (Runs()->GetRunPanelsNb() == 0) return;
        const int gauge = Panel(0)->GetProgress();
        if (gauge > workDone()) ++ahead;
    };
    Queue(oneRow.Run(*scene, "one-row"));
    ASSERT_TRUE(Await([&]() {
        gaugeBehindWork();
        return Held() || QueueEmpty();
    }));
    ASSERT_TRUE(Held()) << "the run ended before its pause";
    const int gauge = Panel(0)->GetProgress();
    EXPECT_LT(gauge, 100) << "every tile is reached, not every propagation made";
    EXPECT_LE(gauge, workDone());
    // Some readings of the progress later, the gauge has not moved.
    stktest::ProcessEvents(3 * stkRunQueue::kProgressMilliseconds);
    EXPECT_EQ(Panel(0)->GetProgress(), gauge);
    EXPECT_EQ(Panel(0)->GetStatus(), "Paused");

    Click(PanelButton(Panel(0), 0));  // resume
    ASSERT_TRUE(Await([&]() {
        gaugeBehindWork();
        return QueueEmpty();
    }));
    EXPECT_EQ(ahead, 0);
}
