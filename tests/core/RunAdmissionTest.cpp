// The door into a run: the coordinate systems, the checks of the parameter set, then the claim on
// the run folder, in that order, so that a refused run leaves nothing behind. The checks
// themselves claim nothing, and a run that did not come through the door writes nothing.

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "TestHelpers.h"
#include "params/stkParameters.h"
#include "run/stkRunFolder.h"
#include "run/stkRunAdmission.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

using stktest::LogCapture;
using stktest::TempDir;

namespace {

const wxString kSep = wxString(wxFileName::GetPathSeparators()[0]);

using stktest::ValidRecord;

// Gives up the claims a test took, whatever way it ends.
struct Admitted {
    std::vector<stkParameters> held;
    ~Admitted() {
        for (const stkParameters& p : held) stkRunFolder::Release(p);
    }
    bool Admit(const stkParameters& p) {
        held.push_back(p);
        return AdmitRun(p);
    }
};

}  // namespace

TEST(RunAdmission, ClaimsTheRunFolderLast) {
    struct Case {
        const char* name;
        std::function<void(stkParameters&, const TempDir&)> change;
        // Empty: the run is admitted. "%R" stands for the run folder.
        std::string message;
        // The framework reports a folder it cannot make before our own message does.
        bool frameworkMessageFirst = false;
    };
    const Case cases[] = {
        {"valid", [](stkParameters&, const TempDir&) {}, ""},
        {"run folder of a completed run",
         [](stkParameters& p, const TempDir&) {
             wxFileName::Mkdir(p.GetRunOutputDir(), 0777, wxPATH_MKDIR_FULL);
             stktest::WriteFileBytes((p.GetRunOutputDir() + "run_susceptibility_max.tif").ToStdString(), "final");
         },
         "The path %R already exists"},
        {"empty run folder",
         [](stkParameters& p, const TempDir&) { wxFileName::Mkdir(p.GetRunOutputDir(), 0777, wxPATH_MKDIR_FULL); },
         ""},
        {"a file holds the run folder's name",
         [](stkParameters& p, const TempDir&) {
             wxFileName::Mkdir(p.outputDir, 0777, wxPATH_MKDIR_FULL);
             stktest::WriteFileBytes((p.outputDir + p.runName).ToStdString(), "x");
         },
         "The path %R already exists"},
        {"run folder exists, chunk 2 of 3",
         [](stkParameters& p, const TempDir&) {
             wxFileName::Mkdir(p.GetRunOutputDir(), 0777, wxPATH_MKDIR_FULL);
             p.chunksNb = 3;
             p.chunk = 2;
         },
         ""},
        {"run folder under a file", [](stkParameters& p, const TempDir& d) { p.SetOutputDir(d.File("dem.tif")); },
         "The path %R could not be created.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        stkParameters p = ValidRecord(dir);
        c.change(p, dir);
        wxString expected = c.message;
        expected.Replace("%R", p.GetRunOutputDir());

        LogCapture log;
        Admitted admitted;
        EXPECT_EQ(admitted.Admit(p), c.message.empty());
        EXPECT_EQ(stkRunFolder::IsClaimed(p), c.message.empty());
        std::vector<std::string> errors = log.Texts(wxLOG_Error);
        if (c.message.empty()) {
            EXPECT_TRUE(errors.empty()) << log.Dump();
        } else {
            ASSERT_EQ(errors.size(), c.frameworkMessageFirst ? 2u : 1u) << log.Dump();
            EXPECT_EQ(errors.back(), expected);
        }
    }
}

TEST(RunAdmission, MakesTheRunFolderWithItsParents) {
    TempDir dir;
    stkParameters p = ValidRecord(dir);
    p.SetOutputDir(dir.File("a") + kSep + "b");
    ASSERT_FALSE(wxFileName::DirExists(p.GetRunOutputDir()));
    LogCapture log;
    Admitted admitted;
    EXPECT_TRUE(admitted.Admit(p)) << log.Dump();
    EXPECT_TRUE(wxFileName::DirExists(p.GetRunOutputDir()));
}

// The checks of a parameter set look at the inputs but write nothing: the window checks a set
// before it is queued, and a set that passes them may still be refused by the door.
TEST(RunAdmission, ChecksAloneMakeNoRunFolder) {
    TempDir dir;
    stkParameters p = ValidRecord(dir);
    LogCapture log;
    EXPECT_TRUE(p.IsOk(false)) << log.Dump();
    EXPECT_FALSE(wxFileName::Exists(dir.File("out"), wxFILE_EXISTS_ANY));
    EXPECT_FALSE(stkRunFolder::IsClaimed(p));
}

// A refused parameter set writes nothing: the corrected one is not refused for a folder that the
// refused one made.
TEST(RunAdmission, RefusedRecordMakesNoRunFolder) {
    TempDir dir;
    stkParameters p = ValidRecord(dir);
    p.outputParameters = OutputParameters();
    LogCapture log;
    Admitted admitted;
    EXPECT_FALSE(admitted.Admit(p));
    EXPECT_TRUE(log.Has(wxLOG_Error, "No output has been provided."));
    EXPECT_FALSE(wxFileName::Exists(dir.File("out"), wxFILE_EXISTS_ANY));

    log.Clear();
    p.outputParameters.extentMax = true;
    EXPECT_TRUE(admitted.Admit(p)) << log.Dump();
    EXPECT_TRUE(wxFileName::DirExists(p.GetRunOutputDir()));
}

// The coordinate systems come first: a DEM in degrees is what the user must mend, even when the
// set has other faults too.
TEST(RunAdmission, CoordinateSystemsBeforeTheChecks) {
    TempDir dir;
    stkParameters p = ValidRecord(dir);
    stktest::RasterSpec layout;
    layout.originX = 7.5;
    layout.originY = 46.2;
    layout.cellSize = 0.0003;
    layout.projectionEpsg = "EPSG:4326";
    ASSERT_TRUE(stktest::WriteGeoTiff(p.demPath.ToStdString(), RasterMatrix::Constant(6, 6, 1.0), layout));
    p.outputParameters = OutputParameters();
    LogCapture log;
    Admitted admitted;
    EXPECT_FALSE(admitted.Admit(p));
    const std::vector<std::string> errors = log.Texts(wxLOG_Error);
    ASSERT_EQ(errors.size(), 1u) << log.Dump();
    EXPECT_NE(errors[0].find("measures in degree"), std::string::npos) << errors[0];
    EXPECT_FALSE(wxFileName::Exists(dir.File("out"), wxFILE_EXISTS_ANY));
}

// A caller that forgot the door: the run fails at once, and neither makes the run folder nor
// writes into it.
TEST(RunAdmission, ExecutorRefusesARunWithoutItsClaim) {
    TempDir dir;
    stkParameters p = ValidRecord(dir);
    ASSERT_TRUE(p.IsOk(false));
    LogCapture log;
    {
        stkRunExecutor executor(p, GetThreadsManager());
        EXPECT_EQ(executor.Execute(), stkRunExecutor::Failed);
    }
    const std::string expected = "The run folder " + p.GetRunOutputDir().ToStdString() +
                                 " was not claimed for this run: nothing was written.";
    EXPECT_TRUE(log.Has(wxLOG_Error, expected)) << log.Dump();
    EXPECT_FALSE(wxFileName::Exists(dir.File("out"), wxFILE_EXISTS_ANY));
}
