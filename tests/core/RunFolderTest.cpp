// The run folder: which names make one, who may write into it, what a later run of the same name
// finds there and takes over.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "DriverTestSupport.h"
#include "TestHelpers.h"
#include "base/stkLogFile.h"
#include "params/stkParameters.h"
#include "run/stkRunAdmission.h"
#include "base/stkPlatform.h"
#include "run/stkRunFolder.h"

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

// The log of a run that completed: its line that says so.
const char kCompletedLog[] = "10:15:00: Calculation over.\n";

// The parameter file that a chunk of the parameter set writes.
std::string ChunkParameterFile(stkParameters p, int chunk) {
    p.chunk = chunk;
    p.MakePathsAbsolute();
    // A run writes the settings it took from the preferences too.
    p.FillProcessingFromPreferences();
    stktest::TempDir dir;
    const std::string path = dir.File("chunk.ini");
    EXPECT_TRUE(p.SaveToFile(path));
    return stktest::ReadFileBytes(path);
}

// Releases the claims the test took, whatever way it ends.
struct Claims {
    std::vector<stkParameters> held;
    ~Claims() {
        for (const stkParameters& p : held) stkRunFolder::Release(p);
    }
    bool Check(const stkParameters& p) {
        held.push_back(p);
        return AdmitRun(p);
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
        EXPECT_FALSE(AdmitRun(p));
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
        Write(runDir, "Stavik.log", kCompletedLog);
        Write(runDir, "Stavik parameters.ini", "the other run's parameters");
        Write(runDir, "race_extent_tot.tif", "the other run's result");
    });
    LogCapture log;
    Claims claims;
    const bool ok = claims.Check(p);
    stkRunFolder::SetRaceHookForTests(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{("The path " + runDir + " already exists").ToStdString()});
    EXPECT_EQ(Read(runDir, "Stavik.log"), kCompletedLog);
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

// A folder that holds a final output of a run that completed, or anything that is not what a run
// of that name leaves, is never touched.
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
        Write(runDir, "Stavik.log", kCompletedLog);
        Write(runDir, "keep_extent_tot-tmp.tif", "temporary");
        Write(runDir, other, "theirs");
        Claims claims;
        LogCapture log;
        EXPECT_FALSE(claims.Check(p));
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{("The path " + runDir + " already exists").ToStdString()});
        EXPECT_EQ(NamesIn(runDir).size(), 3u);
        EXPECT_EQ(Read(runDir, "Stavik.log"), kCompletedLog);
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
    const std::string chunk1Parameters = ChunkParameterFile(p, 1);
    Write(runDir, "Stavik-chunk-1.log", kCompletedLog);
    Write(runDir, "Stavik parameters-chunk-1.ini", chunk1Parameters);
    Write(runDir, "job-chunk-1_extent_tot.tif", "chunk 1's result");
    Write(runDir, "Stavik-chunk-2.log", "chunk 2, cancelled");
    Write(runDir, "Stavik parameters-chunk-2.ini", ChunkParameterFile(p, 2));
    Write(runDir, "job-chunk-2_extent_tot-tmp.tif", "chunk 2's temporary raster");
    Write(runDir, "notes.txt", "the user's");

    Claims claims;
    LogCapture log;
    p.chunk = 1;
    EXPECT_FALSE(claims.Check(p));
    EXPECT_EQ(log.Texts(wxLOG_Error),
              std::vector<std::string>{("The path " + runDir + " already holds the final outputs of chunk 1.").ToStdString()});
    EXPECT_EQ(Read(runDir, "Stavik-chunk-1.log"), kCompletedLog);

    log.Clear();
    p.chunk = 2;
    ASSERT_TRUE(claims.Check(p)) << log.Dump();
    EXPECT_FALSE(wxFileName::Exists(runDir + "job-chunk-2_extent_tot-tmp.tif"));
    EXPECT_FALSE(wxFileName::Exists(runDir + "Stavik parameters-chunk-2.ini"));
    EXPECT_EQ(Read(runDir, "Stavik-chunk-2.log"), "");

    p.chunk = 3;
    EXPECT_TRUE(claims.Check(p)) << log.Dump();
    EXPECT_EQ(Read(runDir, "job-chunk-1_extent_tot.tif"), "chunk 1's result");
    EXPECT_EQ(Read(runDir, "Stavik parameters-chunk-1.ini"), chunk1Parameters);
    EXPECT_EQ(Read(runDir, "notes.txt"), "the user's");
}

TEST(RunFolder, EachChunkHasItsOwnLogAndParameterFile) {
    EXPECT_EQ(stkLogFile::GetFileName(1, 1), "Stavik.log");
    EXPECT_EQ(stkLogFile::GetFileName(0, 1), "Stavik.log");
    EXPECT_EQ(stkLogFile::GetFileName(4, 2), "Stavik-chunk-2.log");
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
        ASSERT_TRUE(AdmitRun(p)) << log.Dump();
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

namespace {

// Every name and byte below a folder, a link as the path it holds: what must not change.
std::string Snapshot(const wxString& folder) {
    std::string all;
    for (const std::string& name : NamesIn(folder)) {
        const wxString path = folder + wxString::FromUTF8(name);
        all += name + "\n";
        if (GetPathKind(path) == stkPathKind::Link) {
            char target[4096] = "";
            const ssize_t length = readlink(path.fn_str(), target, sizeof(target) - 1);
            all += "-> " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0) + "\n";
        } else if (wxDirExists(path)) {
            all += Snapshot(path + "/");
        } else {
            all += Read(folder, name) + "\n";
        }
    }
    return all;
}

// A symbolic link at the path (its folder made first) to the target.
void Link(const std::string& target, const wxString& path) {
    wxString bare = path;
    if (bare.EndsWith("/")) bare.RemoveLast();
    wxFileName::Mkdir(wxFileName(bare).GetPath(), 0777, wxPATH_MKDIR_FULL);
    ASSERT_EQ(symlink(target.c_str(), bare.fn_str()), 0) << bare;
}

}  // namespace

// A run folder that was a link to another folder had every result written there, and the
// parameter file and temporary rasters found there replaced or deleted as leftovers; a run log
// that was a link had the log written into its target. In a shared output folder one user could
// aim another's run at anything the victim may write. A link is never followed: the run is refused
// with the link named, and nothing outside the output folder changes.
TEST(RunFolder, LinksAreNeverFollowed) {
    struct Case {
        const char* name;
        int chunksNb;
        const char* link;  // the link's name in the run folder; null: the run folder is the link
        const char* target;  // in the decoy folder
    };
    const Case cases[] = {
        {"run folder", 1, nullptr, ""},
        {"dangling run folder", 1, nullptr, "none/"},
        {"chunk's run folder", 2, nullptr, ""},
        {"log", 1, "Stavik.log", "target.txt"},
        {"parameter file", 1, "Stavik parameters.ini", "target.txt"},
        {"temporary raster", 1, "r7_extent_tot-tmp.tif", "target.txt"},
        {"final raster", 1, "r7_extent_tot.tif", "target.txt"},
        {"kept log", 1, "Stavik_2024-05-01_101500.log", "target.txt"},
        {"folder", 1, "sub", ""},
        {"chunk's log", 2, "Stavik-chunk-1.log", "target.txt"},
        {"chunk's temporary raster", 2, "r7-chunk-1_extent_tot-tmp.tif", "target.txt"},
        {"other chunk's parameter file", 2, "Stavik parameters-chunk-2.ini", "Stavik parameters.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string decoy = dir.File("elsewhere/");
        Write(decoy, "Stavik parameters.ini", "someone else's parameters");
        Write(decoy, "r7_extent_tot-tmp.tif", "someone else's raster");
        Write(decoy, "Stavik.log", "someone else's log");
        Write(decoy, "target.txt", "someone else's file");
        const std::string before = Snapshot(decoy);

        stkParameters p = RunIn(dir, "r7");
        p.chunksNb = c.chunksNb;
        const wxString runDir = p.GetRunOutputDir();
        Link(decoy + c.target, c.link ? runDir + c.link : runDir);

        Claims claims;
        LogCapture log;
        EXPECT_FALSE(claims.Check(p));
        const wxString expected =
            c.link ? wxString::Format("The run folder %s holds a symbolic link, %s: a run never writes through a link "
                                      "it did not make.",
                                      runDir, c.link)
                   : wxString::Format("The run folder %s is a symbolic link: a run never writes through a link it did "
                                      "not make.",
                                      runDir);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{expected.ToStdString()});
        EXPECT_EQ(Snapshot(decoy), before);
        EXPECT_FALSE(stkRunFolder::IsClaimed(p));
    }
}

// A run killed while its final files took their names left some of them (1 to 6 rasters, or the
// polygon file without its .shp) and a log that ends before "Calculation over."; the re-run said
// only that the path existed. The folder of such a run is taken over like that of any run that did
// not complete, saying so: its partial final files go with the rest. A log that says the run
// completed keeps them, and so does a folder without a log (the files are not a run's).
TEST(RunFolder, FolderOfARunKilledBetweenItsFinalRenamesIsTakenOver) {
    struct Case {
        const char* log;  // null: no log
        bool takenOver;
    };
    const Case cases[] = {
        {"10:15:00: Writing again_extent_tot.tif (Total extent)\n", true},
        {"", true},
        {"10:15:00: Calculation over.\n10:15:01: The cancel came after the run had completed.\n", false},
        // Written under a locale that is not UTF-8: still the log of a completed run.
        {"10:14:00: Run folder /data/Z\xfcrich/\n10:15:00: Calculation over.\n", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log ? c.log : "no log");
        TempDir dir;
        stkParameters p = RunIn(dir, "again");
        const wxString runDir = p.GetRunOutputDir();
        if (c.log) Write(runDir, "Stavik.log", c.log);
        Write(runDir, "Stavik parameters.ini", "its parameters");
        for (const char* name : {"again_susceptibility_max.tif", "again_extent_tot-final-tmp.tif",
                                 "again_extent_tot-tmp.tif", "again_all_extents.prj", "again_all_extents.dbf",
                                 "again_all_extents.shx", "again_all_extents-tmp.shp"}) {
            Write(runDir, name, "partial");
        }
        const std::vector<std::string> before = NamesIn(runDir);

        Claims claims;
        LogCapture log;
        EXPECT_EQ(claims.Check(p), c.takenOver) << log.Dump();
        if (!c.takenOver) {
            EXPECT_EQ(log.Texts(wxLOG_Error),
                      std::vector<std::string>{("The path " + runDir + " already exists").ToStdString()});
            EXPECT_EQ(NamesIn(runDir), before);
            continue;
        }
        EXPECT_EQ(log.Texts(wxLOG_Warning),
                  std::vector<std::string>{("The run folder " + runDir +
                                            " holds 4 final files of a run that did not complete (its log does not "
                                            "say that the calculation was over): they are deleted and the run starts "
                                            "again.")
                                               .ToStdString()});
        std::vector<std::string> left = NamesIn(runDir);
        EXPECT_EQ(left.front(), "Stavik.log");
        EXPECT_EQ(left.size(), std::string(c.log).empty() ? 1u : 2u) << testing::PrintToString(left);
    }
}

// A chunk ran in the folder of a completed run that was not split into chunks, and wrote beside its
// results; chunks of two different studies (another reach angle) ran in one folder. A chunk shares
// its folder only with chunks of the same study: the other chunks' parameter files must hold its
// parameters (chunk number and count aside).
TEST(RunFolder, ChunksShareAFolderOnlyWithChunksOfTheirStudy) {
    struct Case {
        const char* name;
        std::function<void(stkParameters& p, const wxString& runDir)> arrange;
        const char* error;  // %s the run folder, {file} the other chunk's parameter file; null: accepted
    };
    const char* const onePiece = "The path %s holds a run that is not split into chunks: the chunks of a job need a "
                                 "folder of their own.";
    const Case cases[] = {
        {"completed run in one piece",
         [](stkParameters& p, const wxString& runDir) {
             Write(runDir, "Stavik.log", kCompletedLog);
             Write(runDir, "Stavik parameters.ini", ChunkParameterFile(p, 1));
             Write(runDir, "job_extent_tot.tif", "its result");
         },
         onePiece},
        {"run in one piece that failed",
         [](stkParameters& p, const wxString& runDir) {
             Write(runDir, "Stavik.log", "it failed");
             Write(runDir, "Stavik parameters.ini", ChunkParameterFile(p, 1));
         },
         onePiece},
        {"chunk of another reach angle",
         [](stkParameters p, const wxString& runDir) {
             p.frictionParameters.reachAngle = 35.0;
             Write(runDir, "Stavik parameters-chunk-1.ini", ChunkParameterFile(p, 1));
         },
         "The path %s holds the chunks of another study: its parameter file {file} differs from this run's parameters "
         "(/Friction/angle). The chunks of a job share a folder only when their parameters are the same."},
        {"chunk of another model",
         [](stkParameters p, const wxString& runDir) {
             p.frictionParameters.algorithm = "perla";
             Write(runDir, "Stavik parameters-chunk-1.ini", ChunkParameterFile(p, 1));
         },
         "The path %s holds the chunks of another study: its parameter file {file} differs from this run's parameters "
         "(/Friction/algorithm). The chunks of a job share a folder only when their parameters are the same."},
        {"unreadable parameter file",
         [](stkParameters&, const wxString& runDir) { Write(runDir, "Stavik parameters-chunk-1.ini", "[x]\n=1\n"); },
         "The path %s holds the chunks of another study: its parameter file {file} differs from this run's parameters "
         "(it cannot be read). The chunks of a job share a folder only when their parameters are the same."},
        {"chunk of the same study, in another count",
         [](stkParameters p, const wxString& runDir) {
             p.chunksNb = 4;
             Write(runDir, "Stavik-chunk-1.log", kCompletedLog);
             Write(runDir, "Stavik parameters-chunk-1.ini", ChunkParameterFile(p, 1));
             Write(runDir, "job-chunk-1_extent_tot.tif", "chunk 1's result");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        stkParameters p = RunIn(dir, "job");
        p.chunksNb = 2;
        p.chunk = 2;
        const wxString runDir = p.GetRunOutputDir();
        c.arrange(p, runDir);
        const std::vector<std::string> before = NamesIn(runDir);
        Claims claims;
        LogCapture log;
        EXPECT_EQ(claims.Check(p), c.error == nullptr) << log.Dump();
        if (!c.error) continue;
        wxString expected = wxString::Format(c.error, runDir);
        expected.Replace("{file}", runDir + "Stavik parameters-chunk-1.ini");
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{expected.ToStdString()});
        EXPECT_EQ(NamesIn(runDir), before);
    }
}
