// Ctrl-C and SIGTERM in a run without the window, at every moment of the process: a signal that
// came in the first moments or during the exit ended the process (status 130 or 143 from the
// signal itself) instead of cancelling the run, and a second one ended it half-way. The stage hook
// sends the signal at the moment a test chooses.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <wx/dir.h>
#include <wx/filename.h>

#include "TestHelpers.h"
#include "stkBatchRun.h"
#include "stkConsole.h"

using stktest::LogCapture;
using stktest::TempDir;

namespace {

class BatchSignals : public testing::Test {
  protected:
    void SetUp() override { InstallBatchSignalHandlers(); }
    void TearDown() override {
        SetBatchStageHookForTests(nullptr);
        RestoreDefaultSignalHandlers();
    }

    // A small plane falling south with a row of sources; the maximum susceptibility and the
    // number of propagations into "<dir>out/<name>".
    stkCommandLineRun MakeRun(const std::string& name) {
        stktest::RasterSpec layout{2600000.0, 1200000.0, 10.0};
        layout.projectionEpsg = "EPSG:2056";
        RasterMatrix dem(40, 30);
        RasterMatrix sources = RasterMatrix::Zero(40, 30);
        for (int r = 0; r < 40; ++r) {
            for (int c = 0; c < 30; ++c) dem(r, c) = 2000.0 - 6.0 * r;
        }
        sources.block(4, 5, 1, 20).setOnes();
        EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), dem, layout));
        EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("sources.tif"), sources, layout));
        stkCommandLineRun run;
        stkParameters& p = run.parameters;
        p.runName = name;
        p.demPath = dir.File("dem.tif");
        p.sourcesPath = dir.File("sources.tif");
        p.SetOutputDir(dir.File("out"));
        p.spreadingParameters.algorithm = "holmgren";
        p.spreadingParameters.holmgrenExponent = 2;
        p.spreadingParameters.holmgrenDh = 1;
        p.persistenceParameters.algorithm = "weights";
        p.persistenceParameters.weightsOption = "default";
        p.frictionParameters.algorithm = "reach-angle";
        p.frictionParameters.reachAngle = 20;
        p.outputParameters.Select(SusceptibilityMax);
        p.outputParameters.Select(ExtentSum);
        run.threadsNb = 2;
        return run;
    }

    std::vector<std::string> FilesOf(const wxString& folder) {
        std::vector<std::string> names;
        wxArrayString files;
        if (wxDirExists(folder)) wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES);
        for (const wxString& f : files) names.push_back(wxFileName(f).GetFullName().ToStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    stkConsole console{stdout, stderr, false};
};

// Sends the signals at a stage of the batch run.
void SignalAt(stkBatchStage stage, std::vector<int> signals) {
    SetBatchStageHookForTests([stage, signals](stkBatchStage reached) {
        if (reached != stage) return;
        for (int signal : signals) std::raise(signal);
    });
}

}  // namespace

TEST_F(BatchSignals, SignalBeforeTheChecksEndsTheProgramWithNothingWritten) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        InstallBatchSignalHandlers();
        LogCapture log;
        SignalAt(stkBatchStage::Starting, {signal});
        EXPECT_EQ(RunFromCommandLine(MakeRun("early"), console), BatchInterrupted);
        EXPECT_FALSE(wxFileName::Exists(dir.File("out"), wxFILE_EXISTS_ANY));
    }
}

TEST_F(BatchSignals, SignalsAfterTheChecksCancelTheRun) {
    // A second signal while the cancel is under way must not end the process half-way either.
    for (const std::vector<int>& signals : {std::vector<int>{SIGTERM}, std::vector<int>{SIGINT, SIGINT, SIGTERM}}) {
        SCOPED_TRACE(signals.size());
        InstallBatchSignalHandlers();
        LogCapture log;
        const std::string name = "cancelled-" + std::to_string(signals.size());
        SignalAt(stkBatchStage::Checked, signals);
        stkCommandLineRun run = MakeRun(name);
        EXPECT_EQ(RunFromCommandLine(run, console), BatchInterrupted);
        EXPECT_EQ(FilesOf(run.parameters.GetRunOutputDir()), std::vector<std::string>{"Stavik.log"});
        EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation cancelled: no final file was written.")) << log.Dump();
        EXPECT_EQ(GetBatchSignalsNb(), static_cast<int>(signals.size()));
    }
}

TEST_F(BatchSignals, SignalAfterTheRunSaysItCameTooLate) {
    LogCapture log;
    SignalAt(stkBatchStage::Ran, {SIGINT});
    stkCommandLineRun run = MakeRun("late");
    testing::internal::CaptureStderr();
    const int exitCode = RunFromCommandLine(run, console);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, BatchCompleted);
    EXPECT_NE(errors.find("The cancel came after the run had completed: its results are complete."),
              std::string::npos)
        << errors;
    EXPECT_EQ(FilesOf(run.parameters.GetRunOutputDir()),
              (std::vector<std::string>{"Stavik parameters.ini", "Stavik.log", "late_nb_propagations.tif",
                                        "late_susceptibility_max.tif"}));
    EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation over."));
}
