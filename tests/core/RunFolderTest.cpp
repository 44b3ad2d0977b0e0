// The run folder: which names make one, who may write into it, what a later run of the same name
// finds there and takes over.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "DriverTestSupport.h"
#include "TestHelpers.h"
#include "base/stkParameters.h"
#include "base/stkRunFolder.h"

using stktest::LogCapture;
using stktest::TempDir;

namespace {

// A parameter set over placeholder input files that passes every check; its run folder is
// "<dir>out/<runName>/".
stkParameters RunIn(const TempDir& dir, const wxString& runName) {
    stktest::WriteFileBytes(dir.File("dem.tif"), "dem");
    stktest::WriteFileBytes(dir.File("sources.tif"), "sources");
    stkParameters p = stktest::D8Run(dir.File("out"), runName);
    p.demPath = dir.File("dem.tif");
    p.sourcesPath = dir.File("sources.tif");
    p.outputParameters.extentMax = true;
    return p;
}

// The names in a folder (files and folders), sorted.
std::vector<std::string> NamesIn(const wxString& folder) {
    std::vector<std::string> names;
    wxDir dir;
    if (!wxDirExists(folder) || !dir.Open(folder)) return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        names.push_back(name.ToStdString(wxConvUTF8));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Write(const wxString& folder, const std::string& name, const std::string& content) {
    wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(stktest::WriteFileBytes((folder + wxString::FromUTF8(name)).ToStdString(wxConvUTF8), content));
}

std::string Read(const wxString& folder, const std::string& name) {
    return stktest::ReadFileBytes((folder + wxString::FromUTF8(name)).ToStdString(wxConvUTF8));
}

// Releases the claims the test took, whatever way it ends.
struct Claims {
    std::vector<stkParameters> held;
    ~Claims() {
        for (const stkParameters& p : held) stkRunFolder::Release(p);
    }
    bool Check(const stkParameters& p) {
        held.push_back(p);
        return p.IsOk(false);
    }
};

}  // namespace

// "../../.." put the rasters into "/" and "a/b" made nested folders: a run name is a plain folder
// name, and nothing is written when it is not one.
TEST(RunFolder, RunNameThatIsAPathIsRefused) {
    const char* const refused[] = {"../../..", "..", ".", "", "a/b", "/abs", "a\\b", "tab\there", "line\nbreak",
                                   "bell\x07", "del\x7f"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        TempDir dir;
        stkParameters p = RunIn(dir, wxString::FromUTF8(name));
        LogCapture log;
        EXPECT_FALSE(p.IsOk(false));
        const std::string expected = "The run name '" + std::string(name) +
                                     "' is not a plain folder name: it must not be empty, \".\" or \"..\", nor hold a "
                                     "path separator or a control character.";
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{expected});
        EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"dem.tif", "sources.tif"}));
        // The check does not need the files: the window checks names before it looks at them.
        EXPECT_FALSE(p.IsOk(true));
    }
    for (const char* name : {"valley", "2024-05-01_101500", "val d'Anniviers", "éboulement...", "..x", "a.b"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        Claims claims;
        LogCapture log;
        EXPECT_TRUE(claims.Check(RunIn(dir, wxString::FromUTF8(name)))) << log.Dump();
        EXPECT_TRUE(wxDirExists(dir.File("out/") + wxString::FromUTF8(name)));
    }
}

// Two runs of one name started together: the folder was checked and then created by a call that
// also succeeds when the folder exists, so the second run wrote over the first one's files. The
// folder is now made exclusively, and the run that finds it made by the other is refused.
TEST(RunFolder, RunThatLosesTheRaceForItsFolderIsRefused) {
    TempDir dir;
    stkParameters p = RunIn(dir, "race");
    const wxString runDir = p.GetRunOutputDir();
    // The other run makes the folder between the look and the creation, and completes there.
    stkRunFolder::SetRaceHookForTests([&]() {
        Write(runDir, "Stavik.log", "the other run's log");
        Write(runDir, "Stavik parameters.ini", "the other run's parameters");
        Write(runDir, "race_extent_tot.tif", "the other run's result");
    });
    LogCapture log;
    Claims claims;
    const bool ok = claims.Check(p);
    stkRunFolder::SetRaceHookForTests(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{("The path " + runDir + " already exists").ToStdString()});
    EXPECT_EQ(Read(runDir, "Stavik.log"), "the other run's log");
    EXPECT_EQ(Read(runDir, "Stavik parameters.ini"), "the other run's parameters");
    EXPECT_EQ(Read(runDir, "race_extent_tot.tif"), "the other run's result");
}

// A run holds its folder from its check to its end: another run of that name, even one that would
// take over the folder of a run that failed, is refused while it lasts, and may go once it is over.
TEST(RunFolder, FolderOfARunThatIsStillRunningIsRefused) {
    TempDir dir;
    Claims claims;
    LogCapture log;
    stkParameters first = RunIn(dir, "busy");
    ASSERT_TRUE(claims.Check(first)) << log.Dump();
    EXPECT_TRUE(stkRunFolder::IsClaimed(first));

    stkParameters second = RunIn(dir, "busy");
    second.outputParameters.energy = true;
    EXPECT_FALSE(claims.Check(second));
    EXPECT_TRUE(log.Has(wxLOG_Error, ("The path " + first.GetRunOutputDir() + " already exists").ToStdString()));

    // The first run ends without a result (it was cancelled): the folder may be taken over.
    stkRunFolder::Release(first);
    log.Clear();
    EXPECT_TRUE(claims.Check(second)) << log.Dump();
}

// A run that failed or was cancelled left its folder, and the corrected command was refused. The
// folder is taken over when it holds nothing but what such a run leaves: the earlier log is kept
// under its time, the rest of that run goes.
TEST(RunFolder, FolderOfARunThatDidNotCompleteIsTakenOver) {
    TempDir dir;
    stkParameters p = RunIn(dir, "again");
    p.sourcesPath = dir.File("sources.asc");
    stktest::WriteFileBytes(p.sourcesPath.ToStdString(), "sources");
    const wxString runDir = p.GetRunOutputDir();
    Write(runDir, "Stavik.log", "how the first attempt went");
    Write(runDir, "Stavik_2024-05-01_101500.log", "an older attempt");
    for (const char* leftover : {"Stavik parameters.ini", "Stavik parameters.ini.4242-0", "again_extent_tot-tmp.tif",
                                 "again_energy-tmp.tif.aux.xml", "again_susceptibility_max-final-tmp.tif",
                                 "again_all_extents-tmp.shp", "again_all_extents-tmp.dbf", "again_all_extents-tmp.shx",
                                 "sources-regridded.tif"}) {
        Write(runDir, leftover, "left over");
    }

    Claims claims;
    LogCapture log;
    ASSERT_TRUE(claims.Check(p)) << log.Dump();

    const std::vector<std::string> names = NamesIn(runDir);
    ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
    EXPECT_EQ(names[0], "Stavik.log");
    EXPECT_EQ(Read(runDir, "Stavik.log"), "");
    EXPECT_EQ(names[1], "Stavik_2024-05-01_101500.log");
    EXPECT_TRUE(wxRegEx("^Stavik_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}\\.log$").Matches(names[2])) << names[2];
    EXPECT_EQ(Read(runDir, names[2]), "how the first attempt went");
}

// A folder that holds a final output, or anything that is not what a run of that name leaves, is
// never touched.
TEST(RunFolder, FolderHoldingAnythingElseIsNeverTouched) {
    const char* const others[] = {"keep_susceptibility_max.tif", "keep_susceptibility_sum.tif",
                                  "keep_extent_tot.tif",         "keep_nb_propagations.tif",
                                  "keep_velocity.tif",           "keep_energy.tif",
                                  "keep_all_extents.shp",        "keep_all_extents.dbf",
                                  "keep_extent_tot.tif.aux.xml", "notes.txt",
                                  "Stavik-chunk-2.log",          "other-regridded.tif",
                                  ".hidden"};
    for (const char* other : others) {
        SCOPED_TRACE(other);
        TempDir dir;
        stkParameters p = RunIn(dir, "keep");
        const wxString runDir = p.GetRunOutputDir();
        Write(runDir, "Stavik.log", "log");
        Write(runDir, "keep_extent_tot-tmp.tif", "temporary");
        Write(runDir, other, "theirs");
        Claims claims;
        LogCapture log;
        EXPECT_FALSE(claims.Check(p));
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{("The path " + runDir + " already exists").ToStdString()});
        EXPECT_EQ(NamesIn(runDir).size(), 3u);
        EXPECT_EQ(Read(runDir, "Stavik.log"), "log");
        EXPECT_EQ(Read(runDir, "keep_extent_tot-tmp.tif"), "temporary");
        EXPECT_EQ(Read(runDir, other), "theirs");
    }
    // A folder inside the run folder is not a run's either.
    TempDir dir;
    stkParameters p = RunIn(dir, "keep");
    wxFileName::Mkdir(p.GetRunOutputDir() + "sub", 0777, wxPATH_MKDIR_FULL);
    Claims claims;
    LogCapture log;
    EXPECT_FALSE(claims.Check(p));
    EXPECT_EQ(NamesIn(p.GetRunOutputDir()), std::vector<std::string>{"sub"});
}

// Re-running a chunk whose final files exist recomputed it and failed at its first copy,
// overwriting that chunk's log. Such a chunk is refused before any work; the other chunks of the
// job still run, and a chunk that did not complete is taken over like a run's folder.
TEST(RunFolder, ChunkWhoseFinalOutputsExistIsRefused) {
    TempDir dir;
    stkParameters p = RunIn(dir, "job");
    p.chunksNb = 3;
    const wxString runDir = p.GetRunOutputDir();
    Write(runDir, "Stavik-chunk-1.log", "chunk 1");
    Write(runDir, "Stavik parameters-chunk-1.ini", "chunk 1");
    Write(runDir, "job-chunk-1_extent_tot.tif", "chunk 1's result");
    Write(runDir, "Stavik-chunk-2.log", "chunk 2, cancelled");
    Write(runDir, "Stavik parameters-chunk-2.ini", "chunk 2");
    Write(runDir, "job-chunk-2_extent_tot-tmp.tif", "chunk 2's temporary raster");
    Write(runDir, "notes.txt", "the user's");

    Claims claims;
    LogCapture log;
    p.chunk = 1;
    EXPECT_FALSE(claims.Check(p));
    EXPECT_EQ(log.Texts(wxLOG_Error),
              std::vector<std::string>{("The path " + runDir + " already holds the final outputs of chunk 1.").ToStdString()});
    EXPECT_EQ(Read(runDir, "Stavik-chunk-1.log"), "chunk 1");

    log.Clear();
    p.chunk = 2;
    ASSERT_TRUE(claims.Check(p)) << log.Dump();
    EXPECT_FALSE(wxFileName::Exists(runDir + "job-chunk-2_extent_tot-tmp.tif"));
    EXPECT_FALSE(wxFileName::Exists(runDir + "Stavik parameters-chunk-2.ini"));
    EXPECT_EQ(Read(runDir, "Stavik-chunk-2.log"), "");

    p.chunk = 3;
    EXPECT_TRUE(claims.Check(p)) << log.Dump();
    EXPECT_EQ(Read(runDir, "job-chunk-1_extent_tot.tif"), "chunk 1's result");
    EXPECT_EQ(Read(runDir, "Stavik parameters-chunk-1.ini"), "chunk 1");
    EXPECT_EQ(Read(runDir, "notes.txt"), "the user's");
}

TEST(RunFolder, EachChunkHasItsOwnLogAndParameterFile) {
    EXPECT_EQ(stkRunFolder::GetLogFileName(1, 1), "Stavik.log");
    EXPECT_EQ(stkRunFolder::GetLogFileName(0, 1), "Stavik.log");
    EXPECT_EQ(stkRunFolder::GetLogFileName(4, 2), "Stavik-chunk-2.log");
    EXPECT_EQ(stkRunFolder::GetParameterFileName(1, 1), "Stavik parameters.ini");
    EXPECT_EQ(stkRunFolder::GetParameterFileName(4, 2), "Stavik parameters-chunk-2.ini");
}

// A run queued in the window and dropped before it started (cancelled while it waited, or the
// window closed) left its folder behind with an empty log. Abandoning the claim takes back what
// the claim made, and nothing else.
TEST(RunFolder, RunThatNeverStartedLeavesNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> before;  // files in the run folder before the claim
        bool logWritten;                                           // a line reached the log meanwhile
        std::vector<std::string> after;                            // the run folder afterwards; none: no folder
        bool folder;
    };
    const std::vector<Case> cases = {
        {"a new folder goes with its log", {}, false, {}, false},
        {"the earlier attempt's log gets its name back",
         {{"Stavik.log", "how the first attempt went"}},
         false,
         {"Stavik.log"},
         true},
        {"an empty log of an earlier attempt stays", {{"Stavik.log", ""}}, false, {"Stavik.log"}, true},
        {"a log that was written stays", {}, true, {"Stavik.log"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        stkParameters p = RunIn(dir, "dropped");
        const wxString runDir = p.GetRunOutputDir();
        for (const auto& file : c.before) Write(runDir, file.first, file.second);
        LogCapture log;
        ASSERT_TRUE(p.IsOk(false)) << log.Dump();
        if (c.logWritten) Write(runDir, "Stavik.log", "a line");

        stkRunFolder::Abandon(p);
        EXPECT_FALSE(stkRunFolder::IsClaimed(p));
        EXPECT_EQ(wxDirExists(runDir), c.folder);
        EXPECT_EQ(NamesIn(runDir), c.after);
        for (const auto& file : c.before) EXPECT_EQ(Read(runDir, file.first), file.second);
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        // Given up: the next run of that name takes the folder.
        Claims claims;
        EXPECT_TRUE(claims.Check(p)) << log.Dump();
    }
}
