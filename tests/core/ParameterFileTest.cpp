// Parameter files. CTest runs these under de_DE.UTF-8, whose decimal separator is a comma: numbers
// must still be written and read in the C form.

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "TestHelpers.h"
#include "base/stkHelpers.h"
#include "params/stkParameters.h"

namespace {

// The common starting record of the tests below, which change the fields they are about. Its seven
// output flags are the reverse of the defaults in the output type table (only the maximum
// susceptibility and the total extent are on there), so a flag lost on the way to the file or back
// shows up as its default instead of passing by chance.
stkParameters HolmgrenRecord() {
    stkParameters p;
    p.runName = "avalanche_2024";
    p.demPath = "/data/dem.tif";
    p.sourcesPath = "/data/sources.tif";
    p.sourceCondition = EQ;
    p.sourceValue = 1234567;  // "%g" would write 1.23457e+06: no cell would equal it any more
    p.useSourceValue = true;
    p.outputDir = "/data/results/";
    p.outputParameters.susceptibilityMax = false;
    p.outputParameters.susceptibilitySum = true;
    p.outputParameters.extentMax = false;
    p.outputParameters.extentSum = true;
    p.outputParameters.velocity = true;
    p.outputParameters.energy = true;
    p.outputParameters.polygonsEachPropagation = true;
    // The three algorithm names decide which model keys a save writes: here x and dh, then option,
    // then limit and angle. Fields of the models not chosen stay out of the file.
    p.spreadingParameters.algorithm = "holmgren";
    p.spreadingParameters.holmgrenExponent = 4;
    p.spreadingParameters.holmgrenDh = 0.5;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 22.5;
    p.frictionParameters.maxVelocity = 0.0003;
    return p;
}

// Compares what a save writes whichever models are chosen, so it suits a record with any three
// algorithms. The settings of a single model are left to the caller, which knows the names. The
// friction limit is here because the keys of all three friction models include it.
void ExpectSameCommonFields(const stkParameters& a, const stkParameters& b) {
    EXPECT_EQ(a.runName, b.runName);
    EXPECT_EQ(a.demPath, b.demPath);
    EXPECT_EQ(a.sourcesPath, b.sourcesPath);
    EXPECT_EQ(a.sourceCondition, b.sourceCondition);
    EXPECT_EQ(a.sourceValue, b.sourceValue);
    EXPECT_EQ(a.useSourceValue, b.useSourceValue);
    EXPECT_EQ(a.outputDir, b.outputDir);
    // The output types run from 0 to 6; IsSelected answers false for a type outside the table, so
    // a larger bound would compare nothing more.
    for (int type = 0; type < 7; ++type) {
        EXPECT_EQ(a.outputParameters.IsSelected(type), b.outputParameters.IsSelected(type)) << type;
    }
    EXPECT_EQ(a.spreadingParameters.algorithm, b.spreadingParameters.algorithm);
    EXPECT_EQ(a.persistenceParameters.algorithm, b.persistenceParameters.algorithm);
    EXPECT_EQ(a.frictionParameters.algorithm, b.frictionParameters.algorithm);
    EXPECT_EQ(a.frictionParameters.maxVelocity, b.frictionParameters.maxVelocity);
}

// Restores the working directory when it goes.
class WorkingDirectory {
  public:
    // The initializer records the current folder before the body changes it; a change made any
    // earlier would make the destructor return to the wrong place.
    explicit WorkingDirectory(const wxString& dir) : m_previous(wxGetCwd()) { wxSetWorkingDirectory(dir); }
    ~WorkingDirectory() { wxSetWorkingDirectory(m_previous); }

  private:
    wxString m_previous;
};

}  // namespace

// Compares the whole file byte for byte, so a new key, another order or a comma as the decimal
// separator (dh=0,5) fails here. RunName and DEM come first because they belong to no section:
// written after a header, they would be read as keys of that section. The record fixes no
// processing setting, so no [Processing] group follows.
TEST(ParameterFile, WritesEveryKeyInOrderInTheCForm) {
    stktest::TempDir dir;
    const std::string path = dir.File("params.ini");
    ASSERT_TRUE(HolmgrenRecord().SaveToFile(path));

    const std::string expected =
        "RunName=avalanche_2024\n"
        "DEM=/data/dem.tif\n"
        "[Sources]\n"
        "path=/data/sources.tif\n"
        "condition=EQ\n"
        "value=1234567\n"
        "useValue=1\n"
        "[Output]\n"
        "dir=/data/results/\n"
        "susceptibilityMax=0\n"
        "susceptibilitySum=1\n"
        "extentMax=0\n"
        "extentSum=1\n"
        "velocity=1\n"
        "energy=1\n"
        "polygonsEachPropagation=1\n"
        "[Spreading]\n"
        "algorithm=holmgren\n"
        "x=4\n"
        "dh=0.5\n"
        "[Persistence]\n"
        "algorithm=weights\n"
        "option=default\n"
        "[Friction]\n"
        "algorithm=reach-angle\n"
        "limit=0.0003\n"
        "angle=22.5\n";
    EXPECT_EQ(stktest::ReadFileBytes(path), expected);
}

// Each model writes its own keys, in the order they always had, and reads them back.
TEST(ParameterFile, EveryModelWritesItsKeysInOrderAndReadsThemBack) {
    // One set of names and the exact text they must give. The loop fills in the settings of
    // several models at once, so the text also shows that the models not chosen write nothing: the
    // d8 case has a gamma exponent of 3 and still writes its algorithm line alone.
    struct Case {
        const char* spreading;
        const char* persistence;
        const char* friction;
        std::string models;  // the three groups as written
    };
    const Case cases[] = {
        {"gamma", "memory", "perla",
         "[Spreading]\nalgorithm=gamma\nx=3\nthreshold=12.5\n[Persistence]\nalgorithm=memory\nlength=7\n"
         "opening=120\n[Friction]\nalgorithm=perla\nlimit=40\nmu=0.25\nmd=150\n"},
        {"d8", "weights", "variable-reach-angle",
         "[Spreading]\nalgorithm=d8\n[Persistence]\nalgorithm=weights\noption=cosine\n[Friction]\n"
         "algorithm=variable-reach-angle\nlimit=40\npath=/data/angles.tif\n"},
        {"Conefall", "weights", "reach-angle",
         "[Spreading]\nalgorithm=Conefall\n[Persistence]\nalgorithm=weights\noption=cosine\n[Friction]\n"
         "algorithm=reach-angle\nlimit=40\nangle=22.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spreading);
        stkParameters p = HolmgrenRecord();
        p.outputParameters = OutputParameters();
        // Puts the Holmgren exponent and dh of the starting record back to their defaults, so that
        // x=3 in the gamma case can come only from the gamma exponent set below.
        p.spreadingParameters = SpreadingParameters();
        p.spreadingParameters.algorithm = c.spreading;
        p.spreadingParameters.gammaExponent = 3;
        p.spreadingParameters.gammaThreshold = 12.5;
        p.persistenceParameters.algorithm = c.persistence;
        p.persistenceParameters.weightsOption = "cosine";
        p.persistenceParameters.memoryLength = 7;
        p.persistenceParameters.memoryOpening = 120;
        p.frictionParameters.algorithm = c.friction;
        p.frictionParameters.maxVelocity = 40;
        p.frictionParameters.perlaMu = 0.25;
        p.frictionParameters.perlaMd = 150;
        p.reachAnglesPath = "/data/angles.tif";
        stktest::TempDir dir;
        ASSERT_TRUE(p.SaveToFile(dir.File("params.ini")));
        const std::string text = stktest::ReadFileBytes(dir.File("params.ini"));
        // The comparison runs from the first model group to the end of the file, so it also fails
        // when something follows the friction group. The common keys before it are covered by the
        // test above.
        const size_t models = text.find("[Spreading]");
        ASSERT_NE(models, std::string::npos) << text;
        EXPECT_EQ(text.substr(models), c.models);

        stkParameters back;
        ASSERT_TRUE(back.LoadFromFile(dir.File("params.ini")));
        // Both records are turned into their lists of file entries and the lists compared. That
        // covers precisely the keys the chosen models write, in order, without naming the fields
        // here; a field with no key for these models may differ unnoticed.
        std::vector<std::pair<wxString, wxString>> written;
        std::vector<std::pair<wxString, wxString>> read;
        ASSERT_TRUE(p.GetFileEntries(written));
        ASSERT_TRUE(back.GetFileEntries(read));
        EXPECT_EQ(read, written);
    }
}

// The settings that change the results follow the models in a group of their own, which readers
// that do not know it pass over; the groups before it keep their keys and their order.
TEST(ParameterFile, ProcessingSettingsAreAGroupOfTheirOwnAfterTheModels) {
    // The same record is saved with and without the settings, into two files, because a second
    // save over the first would mix in keys kept from it.
    stktest::TempDir dir;
    ASSERT_TRUE(HolmgrenRecord().SaveToFile(dir.File("without.ini")));
    stkParameters p = HolmgrenRecord();
    // Twelve significant digits: a writer that kept six would give 0.000312346 and fail the
    // comparison of the text.
    p.processingParameters.precision = 0.000312345678901;
    p.processingParameters.avoidStraightPatterns = true;
    // False is a value that was set, not an absent one: it must appear as nodata=0, while a
    // setting left unset writes no line.
    p.processingParameters.zeroIsNodata = false;
    ASSERT_TRUE(p.SaveToFile(dir.File("with.ini")));
    EXPECT_EQ(stktest::ReadFileBytes(dir.File("with.ini")),
              stktest::ReadFileBytes(dir.File("without.ini")) +
                  "[Processing]\n"
                  "precision=0.000312345678901\n"
                  "avoidStraightPatterns=1\n"
                  "nodata=0\n");

    stkParameters loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.File("with.ini")));
    ExpectSameCommonFields(loaded, p);
    EXPECT_TRUE(loaded.processingParameters == p.processingParameters);
}

// Saves a record, loads it into another one filled with marker values, and checks both sides:
// fields whose keys belong to the chosen models take the saved value, the others keep their
// marker. Names in other letter cases, such as Gamma and MEMORY, must choose the same keys.
TEST(ParameterFile, RoundTripKeepsWrittenFieldsAndTheOthers) {
    struct Case {
        const char* spreading;
        const char* persistence;
        const char* friction;
    };
    const Case cases[] = {
        {"holmgren", "weights", "reach-angle"},
        {"Gamma", "memory", "perla"},
        {"d8", "MEMORY", "variable-reach-angle"},
        {"conefall", "weights", "perla"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spreading) + " " + c.persistence + " " + c.friction);
        stktest::TempDir dir;
        stkParameters saved = HolmgrenRecord();
        // These lists fill the structures by position, so they depend on the order in which the
        // fields are declared: here the Holmgren exponent, its dh, the gamma exponent and the
        // gamma threshold. In the friction list the limit comes last, after the reach angle and
        // the two perla values. Fields of the same type that trade places would still compile.
        saved.spreadingParameters = {c.spreading, 1.5, 0.25, 0.123456789, 30};
        saved.persistenceParameters = {c.persistence, "custom", 7, 1.0 / 3.0};
        saved.frictionParameters = {c.friction, 11, 0.123456789, 1e-7, 25};
        saved.reachAnglesPath = "/data/angles.tif";
        // Both differ from 1, the value a new record has, so the last two checks would notice if
        // they went through the file.
        saved.chunksNb = 4;
        saved.chunk = 3;
        stktest::LogCapture log;
        ASSERT_TRUE(saved.SaveToFile(dir.File("p.ini"))) << log.Dump();

        // Fields whose keys are not read keep this record's values.
        stkParameters loaded;
        // Each number is a different negative value that no saved field has, so a failed check
        // tells which field was wrongly written to or left alone. The empty names and the limit of
        // -10 must be replaced in every case, which ExpectSameCommonFields checks.
        loaded.spreadingParameters = {"", -1, -2, -3, -4};
        loaded.persistenceParameters = {"", "untouched", -5, -6};
        loaded.frictionParameters = {"", -7, -8, -9, -10};
        loaded.reachAnglesPath = "untouched.tif";
        ASSERT_TRUE(loaded.LoadFromFile(dir.File("p.ini"))) << log.Dump();

        ExpectSameCommonFields(saved, loaded);
        const wxString spreading = c.spreading;
        const SpreadingParameters& s = loaded.spreadingParameters;
        // For the case holmgren, x=1.5 is read into the Holmgren exponent and the gamma exponent
        // keeps -3; for Gamma the same key gives 0.123456789 to the gamma exponent and the
        // Holmgren one keeps -1.
        EXPECT_EQ(s.holmgrenExponent, spreading.IsSameAs("holmgren", false) ? 1.5 : -1);
        EXPECT_EQ(s.holmgrenDh, spreading.IsSameAs("holmgren", false) ? 0.25 : -2);
        // Doubles come back exactly, not rounded to six digits.
        EXPECT_EQ(s.gammaExponent, spreading.IsSameAs("gamma", false) ? 0.123456789 : -3);
        EXPECT_EQ(s.gammaThreshold, spreading.IsSameAs("gamma", false) ? 30 : -4);

        const bool memory = wxString(c.persistence).IsSameAs("memory", false);
        EXPECT_EQ(loaded.persistenceParameters.weightsOption, memory ? "untouched" : "custom");
        EXPECT_EQ(loaded.persistenceParameters.memoryLength, memory ? 7 : -5);
        EXPECT_EQ(loaded.persistenceParameters.memoryOpening, memory ? 1.0 / 3.0 : -6);

        const wxString friction = c.friction;
        const FrictionParameters& f = loaded.frictionParameters;
        // The friction names of the cases are all in lower case, so a plain comparison is enough
        // here, unlike for the other two models. A case with capitals would need IsSameAs as
        // above, or the expected values would be the markers.
        EXPECT_EQ(f.reachAngle, friction == "reach-angle" ? 11 : -7);
        EXPECT_EQ(f.perlaMu, friction == "perla" ? 0.123456789 : -8);
        EXPECT_EQ(f.perlaMd, friction == "perla" ? 1e-7 : -9);
        EXPECT_EQ(loaded.reachAnglesPath, friction == "variable-reach-angle" ? "/data/angles.tif" : "untouched.tif");

        // The chunk count and chunk number are not in the file.
        EXPECT_EQ(loaded.chunksNb, 1);
        EXPECT_EQ(loaded.chunk, 1);
    }
}

// Saves and loads each value with an exact comparison, because the source condition EQ compares
// cells with this number and a rounded value would select other cells. The values cover a large
// integer, fractions with no exact binary form, a very small negative number and fifteen digits.
TEST(ParameterFile, SourceValueThatPercentGWouldRoundComesBackExactly) {
    stktest::TempDir dir;
    stkParameters saved = HolmgrenRecord();
    const double values[] = {1234567, 0.1, 2.0 / 3.0, -1e-300, 123456789012345.0};
    for (double value : values) {
        SCOPED_TRACE(value);
        saved.sourceValue = value;
        // All values go into the same file, so each save after the first must also replace the
        // value left by the one before.
        ASSERT_TRUE(saved.SaveToFile(dir.File("p.ini")));
        stkParameters loaded;
        ASSERT_TRUE(loaded.LoadFromFile(dir.File("p.ini")));
        EXPECT_EQ(loaded.sourceValue, value);
    }
}

// Each text holds something that a reader of such files could alter: spaces at the ends that could
// be trimmed, names of environment variables that could be expanded, backslashes that could be
// taken as escapes, and quotes, comment signs and a tab.
TEST(ParameterFile, TextsComeBackAsWritten) {
    stktest::TempDir dir;
    stkParameters saved = HolmgrenRecord();
    saved.runName = " leading and trailing ";
    saved.demPath = "$HOME/dem.tif";
    saved.sourcesPath = "C:\\data\\sources.tif";
    saved.outputDir = "${TMPDIR}/%TEMP%/\\$HOME/";
    // This text reaches the file because the starting record uses the weights model; with the
    // memory model the option has no key and the check at the end would prove nothing.
    saved.persistenceParameters.weightsOption = "\"quoted\" # ; = tab\there";
    ASSERT_TRUE(saved.SaveToFile(dir.File("p.ini")));

    // Backslashes are doubled in the file.
    EXPECT_NE(stktest::ReadFileBytes(dir.File("p.ini")).find("path=C:\\\\data\\\\sources.tif\n"), std::string::npos);

    stkParameters loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.File("p.ini")));
    EXPECT_EQ(loaded.runName, saved.runName);
    EXPECT_EQ(loaded.demPath, saved.demPath);
    EXPECT_EQ(loaded.sourcesPath, saved.sourcesPath);
    EXPECT_EQ(loaded.outputDir, saved.outputDir);
    EXPECT_EQ(loaded.persistenceParameters.weightsOption, saved.persistenceParameters.weightsOption);
}

TEST(ParameterFile, RelativePathIsResolvedAgainstTheWorkingDirectory) {
    stktest::TempDir dir;
    // Declared after the folder, so it is destroyed first: the process has left the folder by the
    // time the folder's own destructor runs.
    WorkingDirectory cwd(dir.Path());
    stkParameters saved = HolmgrenRecord();
    ASSERT_TRUE(saved.SaveToFile("relative.ini"));
    // Looks for the file by its full path, which shows that it went into the working directory.
    // Loading it back by the relative name alone would also succeed if both calls resolved the
    // name in the same wrong place.
    EXPECT_TRUE(wxFileName::FileExists(dir.File("relative.ini")));

    stkParameters loaded;
    ASSERT_TRUE(loaded.LoadFromFile("relative.ini"));
    EXPECT_EQ(loaded.runName, saved.runName);
}

// Two paths that cannot be opened for writing: a file in a folder that does not exist, which the
// save must not create, and a path that is itself a folder. The save must return false and log the
// failure.
TEST(ParameterFile, SaveToFileReportsAFileThatCannotBeWritten) {
    stktest::TempDir dir;
    const std::string paths[] = {dir.File("missing") + "/p.ini", dir.Path()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        stktest::LogCapture log;
        EXPECT_FALSE(HolmgrenRecord().SaveToFile(path));
        EXPECT_TRUE(log.Contains("could not be written.")) << log.Dump();
    }
}

// An unknown algorithm name must stop the save before anything reaches the disk. Each case has one
// wrong name among valid ones, so the message tells which of the three checks refused it, and an
// empty name counts as unknown. The save is tried over an existing file, which must keep its
// bytes, and on a new path, where no file may appear.
TEST(ParameterFile, RefusedSaveLeavesTheFileUnchanged) {
    struct Case {
        const char* spreading;
        const char* persistence;
        const char* friction;
        const char* message;
    };
    const Case cases[] = {
        {"holmgren2", "weights", "perla", "Unknown spreading algorithm : holmgren2"},
        {"d8", "", "perla", "Unknown persistence algorithm : "},
        {"d8", "weights", "voellmy", "Unknown friction algorithm : voellmy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        stktest::TempDir dir;
        const std::string existing = dir.File("existing.ini");
        const std::string before = "; kept as it is\nRunName=earlier\n[Friction]\nalgorithm=perla\n";
        ASSERT_TRUE(stktest::WriteFileBytes(existing, before));

        stkParameters p = HolmgrenRecord();
        p.spreadingParameters.algorithm = c.spreading;
        p.persistenceParameters.algorithm = c.persistence;
        p.frictionParameters.algorithm = c.friction;
        stktest::LogCapture log;
        EXPECT_FALSE(p.SaveToFile(existing));
        EXPECT_FALSE(p.SaveToFile(dir.File("new.ini")));
        // One message for each of the two saves, and no other error: a save that went on after the
        // refusal and complained again would fail here.
        EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string>{c.message, c.message}));

        EXPECT_EQ(stktest::ReadFileBytes(existing), before);
        EXPECT_FALSE(wxFileName::Exists(dir.File("new.ini")));
    }
}

// The file was written through a temporary file made private to its owner (0600) and renamed
// over the path: a parameter file, like a run's copy in a shared output folder, could then be read
// by nobody else. A new file has the permissions that the umask gives a new file; a file that is
// saved over keeps those its owner gave it.
TEST(ParameterFile, SavedFileIsNotMadePrivateToItsOwner) {
    // A new file gets 0666 without the bits of the umask: 022 gives 0644 and 027 gives 0640. With
    // an existing file the umask plays no part: 0644 stays 0644 under 077, where a new file would
    // get 0600.
    struct Case {
        mode_t umask;
        int existing;  // the mode of the file saved over, or -1 when there is none
        int expected;
    };
    const Case cases[] = {
        {022, -1, 0644},
        {002, -1, 0664},
        {027, -1, 0640},
        {077, -1, 0600},
        {022, 0660, 0660},
        {077, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", existing file " << c.existing);
        stktest::TempDir dir;
        const std::string path = dir.File("p.ini");
        if (c.existing >= 0) {
            ASSERT_TRUE(stktest::WriteFileBytes(path, "RunName=earlier\n"));
            // The mode is set explicitly because the one the file was created with depends on the
            // umask of the test process, while chmod does not.
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        const mode_t previous = umask(c.umask);
        const bool saved = HolmgrenRecord().SaveToFile(path);
        // The umask belongs to the whole process. It is put back before the result is asserted,
        // since a failing ASSERT leaves the function at once and the later tests would run with
        // the wrong one.
        umask(previous);
        ASSERT_TRUE(saved);

        struct stat written {};
        ASSERT_EQ(stat(path.c_str(), &written), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions with the set-id
        // and sticky bits, so an unexpected special bit fails too.
        EXPECT_EQ(written.st_mode & 07777, static_cast<mode_t>(c.expected)) << std::oct << (written.st_mode & 07777);
        EXPECT_EQ(stktest::ReadFileBytes(path).rfind("RunName=avalanche_2024\n", 0), 0u);
        wxArrayString files;
        wxDir::GetAllFiles(dir.Path(), &files);
        EXPECT_EQ(files.size(), 1u) << "no temporary file stays";
    }
}

// A save over an existing file merges into it instead of starting afresh. After the change from
// holmgren to gamma, x goes from 4 to 3 in its old place, threshold is added at the end of the
// group, and dh=0.5 stays although gamma does not use it. Whoever reads the file must therefore go
// by the algorithm and not by which keys are present.
TEST(ParameterFile, KeysOfAnEarlierSaveStay) {
    stktest::TempDir dir;
    const std::string path = dir.File("p.ini");
    stkParameters p = HolmgrenRecord();
    ASSERT_TRUE(p.SaveToFile(path));
    p.spreadingParameters.algorithm = "gamma";
    p.spreadingParameters.gammaExponent = 3;
    p.spreadingParameters.gammaThreshold = 45;
    ASSERT_TRUE(p.SaveToFile(path));

    const std::string text = stktest::ReadFileBytes(path);
    EXPECT_NE(text.find("[Spreading]\nalgorithm=gamma\nx=3\ndh=0.5\nthreshold=45\n"), std::string::npos) << text;
}

// The key x serves both the Holmgren and the gamma exponent, and the algorithm line decides which
// field receives it. The Holmgren exponent starts at 1.5, so x=3 written to both fields would be
// seen. The file also lacks threshold, option and limit, which does not make the load fail.
TEST(ParameterFile, SharedExponentKeyGoesToTheChosenAlgorithm) {
    stktest::TempDir dir;
    const std::string path = dir.File("p.ini");
    ASSERT_TRUE(stktest::WriteFileBytes(path,
                                        "[Spreading]\nalgorithm=gamma\nx=3\n"
                                        "[Persistence]\nalgorithm=weights\n[Friction]\nalgorithm=perla\n"));
    stkParameters p;
    p.spreadingParameters.holmgrenExponent = 1.5;
    ASSERT_TRUE(p.LoadFromFile(path));
    EXPECT_EQ(p.spreadingParameters.gammaExponent, 3);
    EXPECT_EQ(p.spreadingParameters.holmgrenExponent, 1.5);
}

// A path with no file is read like an empty file: the fields read first take the reader's
// defaults, then the load fails because the empty spreading name is unknown. The error is
// therefore about the algorithm and not about the file, and reading must not create it.
TEST(ParameterFile, MissingFileGivesTheReadersDefaults) {
    stktest::TempDir dir;
    stkParameters p;
    stktest::LogCapture log;
    EXPECT_FALSE(p.LoadFromFile(dir.File("none.ini")));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Unknown spreading algorithm : "});
    EXPECT_FALSE(wxFileName::Exists(dir.File("none.ini")));

    // Unlike a default record's name, the reader's default has a space and colons.
    EXPECT_TRUE(wxRegEx("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$").Matches(p.runName)) << p.runName;
    EXPECT_EQ(p.sourceCondition, GT);
    EXPECT_TRUE(p.outputParameters.susceptibilityMax);
    EXPECT_TRUE(p.outputParameters.extentMax);
    EXPECT_FALSE(p.outputParameters.velocity);
}

// The groups are read in the order spreading, persistence, friction, and the load stops at the
// first unknown name without undoing what it has read. The record is then a mixture of old and new
// values, so a caller that gets false must not go on with it as if it were unchanged.
TEST(ParameterFile, RefusedLoadKeepsWhatWasRead) {
    stktest::TempDir dir;
    const std::string path = dir.File("p.ini");
    ASSERT_TRUE(stktest::WriteFileBytes(path,
                                        "RunName=loaded\n[Spreading]\nalgorithm=D8\n"
                                        "[Persistence]\nalgorithm=bogus\n[Friction]\nalgorithm=perla\nlimit=9\n"));
    stkParameters p;
    // Differ from the perla and 9 of the file, so the checks at the end show that the friction
    // group was not reached.
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.maxVelocity = 1;
    stktest::LogCapture log;
    EXPECT_FALSE(p.LoadFromFile(path));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Unknown persistence algorithm : bogus"});
    EXPECT_EQ(p.runName, "loaded");
    EXPECT_EQ(p.spreadingParameters.algorithm, "D8");  // letter case kept
    // The name is stored before it is checked, so the refused text stays in the record.
    EXPECT_EQ(p.persistenceParameters.algorithm, "bogus");
    EXPECT_EQ(p.frictionParameters.algorithm, "reach-angle");
    EXPECT_EQ(p.frictionParameters.maxVelocity, 1);
}

TEST(ParameterFile, ConditionTexts) {
    for (int code = 0; code <= 4; ++code) {
        EXPECT_EQ(ParseCondition(ConditionToString(code)), code);
        EXPECT_EQ(ParseCondition(ConditionToString(code).Lower()), code);
    }
    EXPECT_EQ(ConditionToString(7), "??");
    EXPECT_EQ(ParseCondition("??"), EQ);
    EXPECT_EQ(ParseCondition("greater"), EQ);

    // An unknown code is saved as "??" and reads back as EQ.
    stktest::TempDir dir;
    stkParameters p = HolmgrenRecord();
    p.sourceCondition = 7;
    ASSERT_TRUE(p.SaveToFile(dir.File("p.ini")));
    EXPECT_NE(stktest::ReadFileBytes(dir.File("p.ini")).find("condition=??\n"), std::string::npos);
    stkParameters loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.File("p.ini")));
    EXPECT_EQ(loaded.sourceCondition, EQ);
}

namespace {

// Records the framework's assertions while it lives (a window would show each as a dialog).
class AssertRecorder {
  public:
    AssertRecorder() { m_previous = wxSetAssertHandler(&AssertRecorder::OnAssert); }
    ~AssertRecorder() { wxSetAssertHandler(m_previous); }
    // The list is static because the handler is a plain function with no object to write to. It
    // outlives each recorder, which lets the tests check it after the handler is restored, but it
    // also keeps the entries of earlier tests: clear it before each use.
    static std::vector<std::string>& Asserts() {
        static std::vector<std::string> asserts;
        return asserts;
    }

  private:
    static void OnAssert(const wxString&, int, const wxString&, const wxString& condition, const wxString&) {
        Asserts().push_back(condition.ToStdString());
    }
    wxAssertHandler_t m_previous;
};

const char kHolmgrenFile[] =
    "RunName=valley\n[Spreading]\nalgorithm=holmgren\nx=4\ndh=2\n[Persistence]\nalgorithm=weights\n"
    "option=default\n[Friction]\nalgorithm=reach-angle\nangle=22\nlimit=40\n";

}  // namespace

// An empty key, a section that appears twice (as the framework compares section names) and text
// that cannot be decoded tripped the framework's assertions. They are refused with the reason and
// the line, and no assertion fires; a file that reads as Latin-1 is read as the framework reads it.
TEST(ParameterFile, MalformedFilesAreRefusedWithoutAnAssertion) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason;  // empty: the file is read
    };
    const Case cases[] = {
        {"empty key", std::string("=1\n") + kHolmgrenFile, "line 1 holds a value without a name."},
        {"empty key in a section", std::string(kHolmgrenFile) + "[Output]\n  = 1\n",
         "line 14 holds a value without a name."},
        {"repeated section", std::string(kHolmgrenFile) + "[Spreading]\nx=3\n",
         "the section [Spreading] appears twice (line 13)."},
        {"repeated section in another case", std::string(kHolmgrenFile) + "[spreading]\nx=3\n",
         "the section [spreading] appears twice (line 13)."},
        {"repeated section by another path", std::string(kHolmgrenFile) + "[/a/../Spreading/]\nx=3\n",
         "the section [/a/../Spreading/] appears twice (line 13)."},
        {"undecodable text after a UTF-8 mark", std::string("\xef\xbb\xbf") + "DEM=d\xff\xfe.tif\n" + kHolmgrenFile,
         "its text cannot be decoded (it is not UTF-8)."},
        {"Latin-1 text", std::string("DEM=d\xe9m.tif\n") + kHolmgrenFile, ""},
        // Bytes that look like UTF-8 and encode no character were read, then asserted on at the next save.
        {"code point beyond U+10FFFF", std::string("DEM=d\xf4\x90\x8f\x9a.tif\n") + kHolmgrenFile,
         "line 1 is not valid UTF-8 text."},
        {"surrogate half", std::string(kHolmgrenFile) + "[Output]\ndir=/data/\xed\xa0\x80/\n",
         "line 14 is not valid UTF-8 text."},
        {"subsection of a section", std::string("[Spreading/more]\na=1\n") + kHolmgrenFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::TempDir dir;
        const std::string path = dir.File("params.ini");
        ASSERT_TRUE(stktest::WriteFileBytes(path, c.content));
        AssertRecorder::Asserts().clear();
        stktest::LogCapture log;
        stkParameters p;
        bool loaded = false;
        {
            // The recorder lives for this one call, so the usual handler is back before the checks
            // run and an assertion raised elsewhere is not counted.
            AssertRecorder recorder;
            loaded = p.LoadFromFile(path);
        }
        EXPECT_TRUE(AssertRecorder::Asserts().empty()) << testing::PrintToString(AssertRecorder::Asserts());
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(loaded) << log.Dump();
            // The value 4 comes from the valid part of the file, which shows that the unusual line
            // did not stop or divert the reading of the rest. This matters for the
            // [Spreading/more] case, where the real [Spreading] section comes after its subsection
            // and must not count as a repetition.
            EXPECT_EQ(p.spreadingParameters.holmgrenExponent, 4.0);
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<std::string>{"The parameter file " + path + " cannot be read: " + c.reason});
        // Saving over such a file leaves it as it is.
        {
            AssertRecorder recorder;
            // A save keeps the keys already in the file, so it has to understand the old content
            // first. Writing a fresh file instead would lose what the user could still repair by
            // hand.
            EXPECT_FALSE(HolmgrenRecord().SaveToFile(path));
        }
        EXPECT_TRUE(AssertRecorder::Asserts().empty());
        EXPECT_EQ(stktest::ReadFileBytes(path), c.content);
    }
}

// Text beyond the Basic Multilingual Plane and the noncharacters are text all the same: they come
// back as written. A value that encodes no character at all is refused when the file is written,
// without an assertion, and the file is left as it was.
TEST(ParameterFile, UnicodeTextComesBackAndInvalidTextIsRefused) {
    stktest::TempDir dir;
    stkParameters saved = HolmgrenRecord();
    saved.runName = wxString::FromUTF8("Z\xc3\xbcrich \xf0\x9f\x8f\x94 \xef\xbf\xbe \xf4\x8f\xbf\xbf");
    saved.demPath = wxString::FromUTF8("/donn\xc3\xa9\x65s/\xe6\x96\x9c\xe9\x9d\xa2.tif");
    ASSERT_TRUE(saved.SaveToFile(dir.File("p.ini")));
    stkParameters loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.File("p.ini")));
    EXPECT_EQ(loaded.runName, saved.runName);
    EXPECT_EQ(loaded.demPath, saved.demPath);

    const std::string before = stktest::ReadFileBytes(dir.File("p.ini"));
    saved.sourcesPath = wxString::FromUTF8("s\xf4\x90\x8f\x9a.tif");
    // Makes sure that the conversion really left an invalid character in the text. Had it rejected
    // the bytes and given an empty string, the save below would have nothing to refuse.
    ASSERT_NE(FindInvalidCharacter(saved.sourcesPath), wxString::npos);
    AssertRecorder::Asserts().clear();
    stktest::LogCapture log;
    {
        AssertRecorder recorder;
        EXPECT_FALSE(saved.SaveToFile(dir.File("p.ini")));
    }
    EXPECT_TRUE(AssertRecorder::Asserts().empty()) << testing::PrintToString(AssertRecorder::Asserts());
    // The message names the entry by its path in the file, /Sources/path, which is what a user can
    // look up, and not by the field of the record.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The parameter file " + dir.File("p.ini") +
                                                               " cannot be written: the value of /Sources/path is "
                                                               "not valid text."});
    EXPECT_EQ(stktest::ReadFileBytes(dir.File("p.ini")), before);
}

// "nan" and "inf" read as numbers and passed every range check after them.
TEST(ParameterFile, NumbersThatAreNotFiniteAreRefused) {
    for (const char* text : {"nan", "inf", "-inf", "NaN", "infinity"}) {
        SCOPED_TRACE(text);
        stktest::TempDir dir;
        const std::string path = dir.File("params.ini");
        std::string content = kHolmgrenFile;
        // Replaces the four characters of dh=2 with the tested text, which leaves all other lines
        // valid. If the constant stops holding dh=2, find returns npos and replace throws instead
        // of testing an unchanged file.
        content.replace(content.find("dh=2"), 4, std::string("dh=") + text);
        ASSERT_TRUE(stktest::WriteFileBytes(path, content));
        stktest::LogCapture log;
        stkParameters p;
        EXPECT_FALSE(p.LoadFromFile(path));
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<std::string>{"The value of /Spreading/dh in the parameter file " + path +
                                           " is not a finite number: '" + text + "'."});
    }
}

// A file without the group (one saved before it existed) leaves every setting to the preferences;
// one that holds some of them fixes those alone.
TEST(ParameterFile, ProcessingSettingsMissingFromTheFileStayUnset) {
    struct Case {
        const char* name;
        const char* group;
        // The three members are, in order, the precision, the straight pattern flag and the nodata
        // flag. An empty member means that the file says nothing; false means that the file says
        // 0. The last case needs that difference: avoidStraightPatterns=0 must come back as false
        // and the precision as unset.
        ProcessingParameters expected;
    };
    const Case cases[] = {
        {"no group", "", {}},
        {"precision only", "[Processing]\nprecision=0.01\n", {0.01, std::nullopt, std::nullopt}},
        {"flags only", "[Processing]\navoidStraightPatterns=0\nnodata=1\n", {std::nullopt, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::TempDir dir;
        ASSERT_TRUE(stktest::WriteFileBytes(dir.File("p.ini"), kHolmgrenFile + std::string(c.group)));
        stkParameters p;
        p.processingParameters.precision = 0.001;  // loading replaces whatever the record held
        ASSERT_TRUE(p.LoadFromFile(dir.File("p.ini")));
        EXPECT_TRUE(p.processingParameters == c.expected);
    }
}

// A setting that cannot be read is not quietly replaced by the preference: the results would
// differ from the study's without a word.
TEST(ParameterFile, UnreadableProcessingSettingsRefuseTheFile) {
    // The last case has a key with nothing after the equals sign. That is not the same as a
    // missing key, which leaves the setting unset: the value is there and is neither 0 nor 1, so
    // the file is refused.
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"precision=fine", "The value of /Processing/precision in the parameter file %P is not a finite number: 'fine'."},
        {"precision=nan", "The value of /Processing/precision in the parameter file %P is not a finite number: 'nan'."},
        {"avoidStraightPatterns=maybe",
         "The value of /Processing/avoidStraightPatterns in the parameter file %P is not 0 or 1: 'maybe'."},
        {"nodata=", "The value of /Processing/nodata in the parameter file %P is not 0 or 1: ''."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        stktest::TempDir dir;
        const std::string path = dir.File("p.ini");
        ASSERT_TRUE(stktest::WriteFileBytes(path, kHolmgrenFile + std::string("[Processing]\n") + c.line + "\n"));
        stktest::LogCapture log;
        stkParameters p;
        EXPECT_FALSE(p.LoadFromFile(path));
        // The path is known only once the folder exists, so the table holds %P in its place and
        // each expected message is completed here.
        wxString expected = c.message;
        expected.Replace("%P", path);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{expected.ToStdString()});
    }
}

// A set that leaves the settings to the preferences, saved over a file that fixed them, must not
// keep them fixed.
TEST(ParameterFile, SettingsLeftToThePreferencesLeaveTheFile) {
    // Unlike the keys of a model no longer chosen, which stay in the file, a processing key must
    // go when its setting is unset, or the next load would fix it again. The three saves over one
    // file go from two settings to one and then to none.
    stktest::TempDir dir;
    const std::string path = dir.File("p.ini");
    stkParameters p = HolmgrenRecord();
    p.processingParameters.precision = 0.01;
    p.processingParameters.zeroIsNodata = true;
    ASSERT_TRUE(p.SaveToFile(path));
    p.processingParameters.zeroIsNodata.reset();
    ASSERT_TRUE(p.SaveToFile(path));
    // The first save wrote nodata=1 too. After the second, the header and the precision remain and
    // the word nodata is gone from the whole file.
    EXPECT_NE(stktest::ReadFileBytes(path).find("[Processing]\nprecision=0.01\n"), std::string::npos);
    EXPECT_EQ(stktest::ReadFileBytes(path).find("nodata"), std::string::npos);
    p.processingParameters = ProcessingParameters();
    ASSERT_TRUE(p.SaveToFile(path));
    // With the last setting gone, the section header must go as well, not stay behind as an empty
    // group.
    EXPECT_EQ(stktest::ReadFileBytes(path).find("Processing"), std::string::npos);
}
