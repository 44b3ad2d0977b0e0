/*
 * Checks stkParameters, the record of one run, from its default values through its path and
 * friction setters to IsOk, which decides whether a run may start. The IsOk tests share one
 * pattern: build a record that passes, change one thing in it, capture the log, then compare the
 * result and the error text. Two of them work from tables of hand-written cases, and another
 * derives its values from the model catalogue, so that a model or option added there is tested
 * without a new case here. Temporary folders supply the files that IsOk looks for, and a new
 * record is built for each case so that no change leaks into the next.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "TestHelpers.h"
#include "base/stkNumberFormat.h"
#include "params/stkModelCatalogue.h"
#include "params/stkOptionChecks.h"
#include "params/stkParameters.h"

using stktest::ValidRecord;

namespace {

// The first separator in the list is the platform's own one. Wrapping it in a wxString makes
// expressions such as "results" + kSep join strings; with a plain character, the sum would be
// pointer arithmetic on the literal.
const wxString kSep = wxString(wxFileName::GetPathSeparators()[0]);

}  // namespace

TEST(Parameters, DefaultRecord) {
    // Nothing is set here, so the values below are what a caller gets before filling in the
    // record. Chunk 1 of 1 satisfies the chunk checks of IsOk, whereas the empty output folder and
    // the lack of a selected output are both refused there.
    stkParameters p;
    // Local date and time, no character that a folder name may not hold.
    EXPECT_TRUE(wxRegEx("^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}$").Matches(p.runName)) << p.runName;
    EXPECT_EQ(p.chunksNb, 1);
    EXPECT_EQ(p.chunk, 1);
    EXPECT_EQ(p.sourceCondition, GT);
    EXPECT_FALSE(p.outputParameters.Any());
    EXPECT_TRUE(p.outputDir.empty());
}

// Three inputs give the whole rule: a missing separator is added, an existing one isn't doubled,
// and an empty path stays empty. The last matters to IsOk, which reports a missing output path
// when SetOutputDir was given "". With a separator added, the empty path would turn into the root
// folder.
TEST(Parameters, SetOutputDirEndsWithOneSeparator) {
    stkParameters p;
    p.SetOutputDir("results");
    EXPECT_EQ(p.outputDir, "results" + kSep);
    p.SetOutputDir("results" + kSep);
    EXPECT_EQ(p.outputDir, "results" + kSep);
    p.SetOutputDir("");
    EXPECT_EQ(p.outputDir, "");
}

// GetRunOutputDir puts no separator between the folder and the run name; it relies on the one that
// SetOutputDir left at the end. Code that assigns outputDir directly must therefore add it itself,
// or the results go to a sibling folder, here "resultstest" instead of "results/test".
TEST(Parameters, RunFolderGluesRunNameToOutputDir) {
    stkParameters p;
    p.runName = "test";
    p.SetOutputDir("results");
    EXPECT_EQ(p.GetRunOutputDir(), "results" + kSep + "test" + kSep);
    // Set directly, without the final separator: the run name is glued to the folder's last name.
    p.outputDir = "results";
    EXPECT_EQ(p.GetRunOutputDir(), "resultstest" + kSep);
}

TEST(Parameters, PathsMadeAbsoluteAgainstAFolderOrTheWorkingDirectory) {
    struct Case {
        const char* path;
        const char* folder;
        const char* expected;
    };
    const wxString cwd = wxGetCwd();
    // Expected results are written out in full. For the second case, ".." takes "study" off
    // "/data/study", "inputs" is appended and "." is dropped, which gives "/data/inputs/dem.tif".
    // An absolute path ignores the folder. An empty path has to stay empty, since resolving it
    // would turn "not provided" into the path of the folder itself.
    const Case cases[] = {
        {"dem.tif", "/data/study", "/data/study/dem.tif"},
        {"../inputs/./dem.tif", "/data/study", "/data/inputs/dem.tif"},
        {"/elsewhere/dem.tif", "/data/study", "/elsewhere/dem.tif"},
        {"", "/data/study", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        stkParameters p;
        // The three input paths get the same text because they must be resolved by the same rule;
        // a field left out of MakePathsAbsolute would show up as a relative path below.
        p.demPath = p.sourcesPath = p.reachAnglesPath = c.path;
        p.MakePathsAbsolute(c.folder);
        EXPECT_EQ(p.demPath, c.expected);
        EXPECT_EQ(p.sourcesPath, c.expected);
        EXPECT_EQ(p.reachAnglesPath, c.expected);
    }
    // Without an argument, the working directory is the base. The output folder is resolved too
    // and must keep its final separator, because GetRunOutputDir depends on it: "runs/../results"
    // becomes the working directory followed by "results" and one separator.
    stkParameters p;
    p.demPath = "dem.tif";
    p.SetOutputDir("runs/../results");
    p.MakePathsAbsolute();
    EXPECT_EQ(p.demPath, cwd + kSep + "dem.tif");
    EXPECT_EQ(p.outputDir, cwd + kSep + "results" + kSep);
    // An output folder that was not set stays empty even when a base folder is given, so IsOk can
    // still report it as missing.
    p.outputDir.clear();
    p.MakePathsAbsolute("/data");
    EXPECT_TRUE(p.outputDir.empty());
}

// The nested parameter blocks have to be copied by value. If two records shared a block, changing
// the model of the copy would also change the run that it was copied from.
TEST(Parameters, CopiesAreIndependent) {
    stkParameters a;
    a.frictionParameters.algorithm = "perla";
    a.persistenceParameters.weightsOption = "default";
    stkParameters b = a;
    b.frictionParameters.algorithm = "reach-angle";
    b.persistenceParameters.weightsOption = "other";
    EXPECT_EQ(a.frictionParameters.algorithm, "perla");
    EXPECT_EQ(a.persistenceParameters.weightsOption, "default");
}

TEST(Parameters, SetFrictionReplacesTheWholeBlock) {
    stkParameters p;
    // This value is there to be lost. The block passed to SetFriction never sets perlaMu, so it
    // holds the default 0, and reading 0 afterwards proves that the block was replaced; a merge of
    // the filled-in fields would leave 0.3.
    p.frictionParameters.perlaMu = 0.3;
    FrictionParameters friction;
    friction.algorithm = "reach-angle";
    friction.reachAngle = 22;
    friction.maxVelocity = 40;
    p.SetFriction(friction);
    EXPECT_EQ(p.frictionParameters.algorithm, "reach-angle");
    EXPECT_EQ(p.frictionParameters.reachAngle, 22);
    EXPECT_EQ(p.frictionParameters.maxVelocity, 40);
    EXPECT_EQ(p.frictionParameters.perlaMu, 0);
    // The reach angle file is stored in the record itself and not in the friction block, so it has
    // a setter of its own.
    p.SetFrictionPath("angles.tif");
    EXPECT_EQ(p.reachAnglesPath, "angles.tif");
}

TEST(Parameters, OutputSwitchesFollowOutputTypes) {
    // The position in this array is the output type number that IsSelected takes, so the order is
    // part of the test. A new output type needs its switch at the matching position, and the
    // bounds of both loops below raised.
    bool OutputParameters::*const switches[] = {
        &OutputParameters::susceptibilityMax, &OutputParameters::susceptibilitySum,
        &OutputParameters::extentMax,         &OutputParameters::extentSum,
        &OutputParameters::velocity,          &OutputParameters::energy,
        &OutputParameters::polygonsEachPropagation,
    };
    for (int type = 0; type < 7; ++type) {
        SCOPED_TRACE(type);
        OutputParameters outputs;
        outputs.*switches[type] = true;
        EXPECT_TRUE(outputs.Any());
        // Runs from one below the first type to one above the last, so numbers outside the range
        // must answer false. With type 2 switched on, for example, 2 alone answers true among -1
        // to 7. This also catches two types that read the same switch.
        for (int other = -1; other <= 7; ++other) {
            EXPECT_EQ(outputs.IsSelected(other), other == type) << other;
        }
    }
}

// The order of the checks shows in the cases where two things are wrong at once. With neither
// persistence nor friction, the persistence message comes out. With chunk 0 of 0, the chunk is
// reported and not the number of chunks. With chunk 1 of 0, the number of chunks is reported
// before the comparison of the two.
TEST(Parameters, IsOkChecksInOrder) {
    struct Case {
        const char* name;
        // Receives the case's own folder because paths are known only once that folder exists. For
        // the same reason the messages hold %D, %S and %A, which the loop replaces with the DEM,
        // source and reach angle paths.
        std::function<void(stkParameters&, const stktest::TempDir&)> change;
        // Empty: the record passes.
        std::string message;
    };
    const Case cases[] = {
        {"valid", [](stkParameters&, const stktest::TempDir&) {}, ""},
        {"names in other letter cases",
         [](stkParameters& p, const stktest::TempDir&) {
             // Model names are compared without regard to letter case, so these spellings must
             // pass just like the lower-case ones.
             p.spreadingParameters.algorithm = "HolmGren";
             p.persistenceParameters.algorithm = "MEMORY";
             p.frictionParameters.algorithm = "Perla";
         },
         ""},
        {"dem missing", [](stkParameters& p, const stktest::TempDir& d) { p.demPath = d.File("none.tif"); },
         "DEM file not found (%D)."},
        {"dem is a folder", [](stkParameters& p, const stktest::TempDir& d) { p.demPath = d.Path(); },
         "DEM file not found (%D)."},
        {"sources missing", [](stkParameters& p, const stktest::TempDir& d) { p.sourcesPath = d.File("none.tif"); },
         "Source file not found (%S)."},
        {"no output dir", [](stkParameters& p, const stktest::TempDir&) { p.SetOutputDir(""); },
         "No output path has been provided."},
        {"no output", [](stkParameters& p, const stktest::TempDir&) { p.outputParameters = OutputParameters(); },
         "No output has been provided."},
        {"no spreading", [](stkParameters& p, const stktest::TempDir&) { p.spreadingParameters.algorithm = ""; },
         "Spreading algorithm undefined."},
        {"no persistence nor friction",
         [](stkParameters& p, const stktest::TempDir&) {
             p.persistenceParameters.algorithm = "";
             p.frictionParameters.algorithm = "";
         },
         "Persistence algorithm undefined."},
        {"no friction", [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.algorithm = ""; },
         "Friction algorithm undefined."},
        {"unknown spreading", [](stkParameters& p, const stktest::TempDir&) { p.spreadingParameters.algorithm = "holmgren2"; },
         "Unknown spreading algorithm : holmgren2"},
        {"unknown persistence", [](stkParameters& p, const stktest::TempDir&) { p.persistenceParameters.algorithm = "none"; },
         "Unknown persistence algorithm : none"},
        {"unknown friction", [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.algorithm = "voellmy"; },
         "Unknown friction algorithm : voellmy"},
        {"variable reach angles without file",
         [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.algorithm = "Variable-Reach-Angle"; },
         "Variable reach angle file not provided."},
        {"variable reach angles, file missing",
         [](stkParameters& p, const stktest::TempDir& d) {
             p.frictionParameters.algorithm = "variable-reach-angle";
             p.reachAnglesPath = d.File("none.tif");
         },
         "Variable reach angle file not found (%A)."},
        {"variable reach angles, file present",
         [](stkParameters& p, const stktest::TempDir& d) {
             // The file has to be in the folder already when this change runs. Compared with the
             // case before, only the file name differs, so the pass here depends on the file being
             // found.
             p.frictionParameters.algorithm = "variable-reach-angle";
             p.reachAnglesPath = d.File("angles.tif");
         },
         ""},
        {"run name that is a path", [](stkParameters& p, const stktest::TempDir&) { p.runName = "../.."; },
         "The run name '../..' is not a plain folder name: it must not be empty, \".\" or \"..\", nor hold a path "
         "separator or a control character."},
        // NaN passed every range check and spread nothing, or wrote NaN; infinities passed most.
        {"source value not a number",
         [](stkParameters& p, const stktest::TempDir&) { p.sourceValue = std::nan(""); },
         "The source value must be a finite number (nan given)."},
        {"velocity limit infinite",
         [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.maxVelocity = -HUGE_VAL; },
         "The velocity limit must be a finite number (-inf given)."},
        {"Holmgren's exponent infinite",
         [](stkParameters& p, const stktest::TempDir&) { p.spreadingParameters.holmgrenExponent = HUGE_VAL; },
         "Holmgren's exponent must be a finite number (inf given)."},
        {"Holmgren's dh not a number",
         [](stkParameters& p, const stktest::TempDir&) { p.spreadingParameters.holmgrenDh = std::nan(""); },
         "Holmgren's dh must be a finite number (nan given)."},
        {"Gamma's threshold not a number",
         [](stkParameters& p, const stktest::TempDir&) {
             // Options are checked for the selected model only, so the model has to be switched
             // for the threshold to be looked at. The next case shows the reverse: a gammaExponent
             // that is not a number passes while the record keeps its own spreading model.
             p.spreadingParameters.algorithm = "gamma";
             p.spreadingParameters.gammaThreshold = std::nan("");
         },
         "Gamma's threshold must be a finite number (nan given)."},
        {"Gamma's exponent of Holmgren not looked at",
         [](stkParameters& p, const stktest::TempDir&) { p.spreadingParameters.gammaExponent = std::nan(""); }, ""},
        {"Perla's mu infinite",
         [](stkParameters& p, const stktest::TempDir&) {
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.perlaMu = HUGE_VAL;
         },
         "Perla's mu must be a finite number (inf given)."},
        {"Perla's mass to drag ratio not a number",
         [](stkParameters& p, const stktest::TempDir&) {
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.perlaMd = std::nan("");
         },
         "Perla's mass to drag ratio must be a finite number (nan given)."},
        {"memory opening not a number",
         [](stkParameters& p, const stktest::TempDir&) {
             p.persistenceParameters.algorithm = "memory";
             p.persistenceParameters.memoryOpening = std::nan("");
         },
         "The memory opening must be a finite number (nan given)."},
        // A typo for 59 ran, spread nothing and exited as a finished study.
        {"reach angle 90",
         [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.reachAngle = 90; },
         "The reach angle must be above 0 and below 90 degrees (90 given)."},
        {"reach angle 0", [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.reachAngle = 0; },
         "The reach angle must be above 0 and below 90 degrees (0 given)."},
        {"reach angle not a number",
         [](stkParameters& p, const stktest::TempDir&) { p.frictionParameters.reachAngle = std::nan(""); },
         "The reach angle must be a finite number (nan given)."},
        {"reach angle of another friction model not looked at",
         [](stkParameters& p, const stktest::TempDir&) {
             // An angle of 95 would be refused under the reach angle model, but Perla does not use
             // it. The case also needs ValidRecord to supply a usable Perla mu, as the default of
             // 0 is refused for this model.
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.reachAngle = 95;
         },
         ""},
        // The precision that the engine accepts, checked before anything is written.
        {"precision at its bounds",
         [](stkParameters& p, const stktest::TempDir&) { p.processingParameters.precision = 0.01; }, ""},
        {"precision above its range",
         [](stkParameters& p, const stktest::TempDir&) { p.processingParameters.precision = 0.05; },
         "The precision must lie between 1e-10 and 0.01 (0.05 given)."},
        {"precision 0", [](stkParameters& p, const stktest::TempDir&) { p.processingParameters.precision = 0; },
         "The precision must lie between 1e-10 and 0.01 (0 given)."},
        {"precision not a number",
         [](stkParameters& p, const stktest::TempDir&) { p.processingParameters.precision = std::nan(""); },
         "The precision must be a finite number (nan given)."},
        // 10^8 took 3.2 GB for three source cells.
        {"memory length beyond its bound",
         [](stkParameters& p, const stktest::TempDir&) {
             p.persistenceParameters.algorithm = "memory";
             p.persistenceParameters.memoryLength = 100000000;
         },
         "The memory length must be from 2 to 1000 cells (100000000 given)."},
        {"chunk 0 of 0",
         [](stkParameters& p, const stktest::TempDir&) {
             // Both numbers are below 1, and a single error is expected, so this fixes which of
             // the two is tested first.
             p.chunk = 0;
             p.chunksNb = 0;
         },
         "The given chunk (0) is inferior to 1."},
        {"chunk 1 of 0", [](stkParameters& p, const stktest::TempDir&) { p.chunksNb = 0; },
         "The given chunks number (0) is inferior to 1."},
        {"chunk 3 of 2",
         [](stkParameters& p, const stktest::TempDir&) {
             p.chunk = 3;
             p.chunksNb = 2;
         },
         "The given chunk (3) is higher than the provided number of chunks (chunks-nb = 2)."},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::TempDir dir;
        // Must come before the change, which breaks one thing in a record that otherwise passes.
        // Any error that follows is then due to that change.
        stkParameters p = ValidRecord(dir);
        c.change(p, dir);
        wxString expected = c.message;
        // The placeholders are filled in after the change, as the change may have replaced the
        // very path that the message quotes.
        expected.Replace("%D", p.demPath);
        expected.Replace("%S", p.sourcesPath);
        expected.Replace("%A", p.reachAnglesPath);

        // Created after the record is ready, so that the errors counted below come from IsOk and
        // not from the preparation.
        stktest::LogCapture log;
        EXPECT_EQ(p.IsOk(), c.message.empty());
        std::vector<std::string> errors = log.Texts(wxLOG_Error);
        if (c.message.empty()) {
            EXPECT_TRUE(errors.empty()) << log.Dump();
        } else {
            // Exactly one error means that IsOk stops at the first failed check and doesn't list
            // the rest. This is an ASSERT because errors.back() on an empty list would be
            // undefined; a mismatch thus ends the whole test, and later cases are not run.
            ASSERT_EQ(errors.size(), 1u) << log.Dump();
            EXPECT_EQ(errors.back(), expected);
        }
    }
}

// Every option of every model, just outside each end of its range and not a number: refused
// before anything is made, with the option's name and its range.
TEST(Parameters, IsOkRefusesEveryOptionOutsideItsRange) {
    size_t casesNb = 0;
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkModelInfo* model : GetModels(kind)) {
            std::vector<const stkModelOption*> options;
            // Gathers the options that the model lists for itself, then those shared by all models
            // of its kind, since both sets apply when the model is selected.
            for (size_t i = 0; i < model->optionsNb; ++i) options.push_back(&GetOption(model->options[i]));
            const stkModelKindInfo& info = GetModelKind(kind);
            for (size_t i = 0; i < info.commonOptionsNb; ++i) options.push_back(&GetOption(info.commonOptions[i]));
            for (const stkModelOption* option : options) {
                // Options of other kinds have no numeric range to step out of.
                if (option->kind != stkOptionKind::Number && option->kind != stkOptionKind::WholeNumber) continue;
                const stkRange& range = option->range;
                // Distance to step beyond an end that belongs to the range. A whole number needs a
                // full 1, because 0.5 would be lost in the conversion to int: 1000 + 0.5 would
                // become 1000 again, which is allowed.
                const double step = option->kind == stkOptionKind::WholeNumber ? 1.0 : 0.5;
                std::vector<double> refused = {std::nan("")};
                // 0 means none in a parameter set (the velocity limit).
                if (std::isfinite(range.low.value) && !(option->zeroMeansNone && range.low.value == 0.0)) {
                    // An end that belongs to the range is passed by one step, while an excluded
                    // end is itself the nearest refused value. An exponent from 1 to 100 is tried
                    // at 0.5 and 100.5, a memory length from 2 to 1000 at 1 and 1001, and a reach
                    // angle above 0 and below 90 at 0 and 90. An infinite end has nothing beyond
                    // it and is skipped.
                    refused.push_back(range.low.included ? range.low.value - step : range.low.value);
                }
                if (std::isfinite(range.high.value)) {
                    refused.push_back(range.high.included ? range.high.value + step : range.high.value);
                }
                for (double value : refused) {
                    // The value is cast to int further down, and converting a NaN to int is
                    // undefined behaviour.
                    if (option->kind == stkOptionKind::WholeNumber && std::isnan(value)) continue;
                    SCOPED_TRACE(testing::Message() << model->word << " " << option->commandLineName << " " << value);
                    stktest::TempDir dir;
                    stkParameters p = ValidRecord(dir);
                    // Needed by the model with variable reach angles: without an existing file,
                    // IsOk would report the file and the one expected error would not match.
                    p.reachAnglesPath = dir.File("angles.tif");
                    // GetAlgorithm hands back the record's own field for this kind, so the
                    // assignment selects the model under test. Without it, the options of that
                    // model would not be checked at all.
                    GetAlgorithm(p, kind) = model->word;
                    if (option->number) option->number(p) = value;
                    if (option->wholeNumber) option->wholeNumber(p) = static_cast<int>(value);
                    stktest::LogCapture log;
                    EXPECT_FALSE(p.IsOk());
                    const wxString given = FormatValue(*option, value) + " given";
                    const std::vector<std::string> errors = log.Texts(wxLOG_Error);
                    // Compares the full list, so a second error fails as well. The expected text
                    // comes from DescribeRefusal, which means that this test proves which option
                    // is refused but not that the wording is right; the hand-written texts of the
                    // next test cover that.
                    ASSERT_EQ(errors, std::vector<std::string>{
                                          DescribeRefusal(*option, value, given, false).ToStdString()});
                    // The refusal of a NaN says that the number must be finite and does not quote
                    // the range.
                    if (!std::isnan(value)) {
                        EXPECT_NE(errors.front().find(DescribeRange(*option).ToStdString()), std::string::npos);
                    }
                    ++casesNb;
                }
            }
        }
    }
    // Guards against a test that passes because it did nothing: if the catalogue came back empty
    // or the filters above skipped too much, the loops would finish without a single check.
    EXPECT_GT(casesNb, 20u);
}

// The texts of the refusals, worked out by hand from the ranges.
TEST(Parameters, RefusalsNameTheOptionAndItsRange) {
    struct Case {
        const char* name;
        std::function<void(stkParameters&)> change;
        std::string message;
    };
    // Besides the refusals, the table holds values that must pass: a velocity limit of 0, which
    // stands for no limit although the range starts above 0, and a weights word in another letter
    // case. The opening of 400 degrees is beyond its upper end of 315, which is itself excluded,
    // whereas Perla's mu of 0 sits right on an excluded lower end.
    const Case cases[] = {
        {"Holmgren's exponent 0.5", [](stkParameters& p) { p.spreadingParameters.holmgrenExponent = 0.5; },
         "Holmgren's exponent must be from 1 to 100 (0.5 given)."},
        {"Holmgren's dh 150", [](stkParameters& p) { p.spreadingParameters.holmgrenDh = 150; },
         "Holmgren's dh must be from 0 to 100 m (150 given)."},
        {"Gamma's threshold -1",
         [](stkParameters& p) {
             p.spreadingParameters.algorithm = "gamma";
             p.spreadingParameters.gammaThreshold = -1;
         },
         "Gamma's threshold must be from 0 to 90 degrees (-1 given)."},
        {"memory opening 400",
         [](stkParameters& p) {
             p.persistenceParameters.algorithm = "memory";
             p.persistenceParameters.memoryOpening = 400;
         },
         "The memory opening must be at least 90 and below 315 degrees (400 given)."},
        {"memory length 1",
         [](stkParameters& p) {
             p.persistenceParameters.algorithm = "memory";
             p.persistenceParameters.memoryLength = 1;
         },
         "The memory length must be from 2 to 1000 cells (1 given)."},
        {"Perla's mu 0",
         [](stkParameters& p) {
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.perlaMu = 0;
         },
         "Perla's mu must be above 0 (0 given)."},
        {"velocity limit -5", [](stkParameters& p) { p.frictionParameters.maxVelocity = -5; },
         "The velocity limit must be above 0 m/s, or 0 for none (-5 given)."},
        {"no velocity limit", [](stkParameters& p) { p.frictionParameters.maxVelocity = 0; }, ""},
        {"velocity limit 40", [](stkParameters& p) { p.frictionParameters.maxVelocity = 40; }, ""},
        {"weights none", [](stkParameters& p) { p.persistenceParameters.weightsOption = "none"; },
         "The weights option must be default, gamma, cosine or null (none given)."},
        {"no weights option", [](stkParameters& p) { p.persistenceParameters.weightsOption = ""; },
         "The weights option must be default, gamma, cosine or null (nothing given)."},
        {"weights in capitals", [](stkParameters& p) { p.persistenceParameters.weightsOption = "Cosine"; }, ""},
        {"an unknown model has no options to check",
         [](stkParameters& p) {
             // Two faults at once: an empty weights option is refused for a known model, as a case
             // above shows, but for an unknown one the name of the model is the single error
             // reported.
             p.persistenceParameters.algorithm = "momentum";
             p.persistenceParameters.weightsOption = "";
         },
         "Unknown persistence algorithm : momentum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::TempDir dir;
        stkParameters p = ValidRecord(dir);
        c.change(p);
        stktest::LogCapture log;
        EXPECT_EQ(p.IsOk(), c.message.empty());
        // An accepted record must log no error and a refused one exactly its message; comparing
        // whole lists checks the number and the text in one step.
        const std::vector<std::string> expected = c.message.empty() ? std::vector<std::string>()
                                                                    : std::vector<std::string>{c.message};
        EXPECT_EQ(log.Texts(wxLOG_Error), expected);
    }
}

TEST(Parameters, SkipFileChecksLooksAtNoFile) {
    stktest::TempDir dir;
    stkParameters p;
    // This record is filled by hand with inputs that the full check refuses: a DEM that does not
    // exist, no source file, and variable reach angles without their file. Passing shows that
    // IsOk(true) leaves all three alone.
    p.demPath = dir.File("none.tif");
    p.sourcesPath = "";
    p.SetOutputDir(dir.File("out"));
    p.runName = "run";
    p.outputParameters.energy = true;
    p.spreadingParameters.algorithm = "d8";
    p.persistenceParameters.algorithm = "weights";
    p.frictionParameters.algorithm = "variable-reach-angle";
    p.persistenceParameters.weightsOption = "default";

    stktest::LogCapture log;
    EXPECT_TRUE(p.IsOk(true)) << log.Dump();
    // Checking a record must leave the disk as it was, so the output folder may not be created by
    // IsOk.
    EXPECT_FALSE(wxFileName::Exists(dir.File("out")));

    // The checks that do not look at files still run.
    p.chunk = 2;
    EXPECT_FALSE(p.IsOk(true));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The given chunk (2) is higher than the provided number of chunks (chunks-nb = 1)."));
}
