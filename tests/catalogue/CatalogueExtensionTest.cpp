// A model added to the catalogue alone (CatalogueExtension.h, compiled into this test's own build
// of the catalogue) is known to the command line, its usage and help, the parameter checks and the
// parameter file, with none of them told about it.
// The window's choice of spreading algorithm gets its entries from the catalogue once the
// parameter form is built from it; a window test of the same model belongs beside this one then.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include "CatalogueExtension.h"
#include "TestHelpers.h"
#include "params/stkModelCatalogue.h"
#include "params/stkOptionChecks.h"
#include "params/stkParameters.h"
#include "stkCommandLine.h"

namespace {

// The action starts as Error, so a Parsed that nothing has filled can't pass for a run.
struct Parsed {
    stkCommandLineAction action = stkCommandLineAction::Error;
    stkCommandLineRun run;
};

// Works in two stages: ParseArguments matches the words against the described options, then
// ReadCommandLine turns them into an action and fills the run. A failure of the first stage is
// recorded here with its report, so a test that wants a refused value gets it from the second. The
// check is an EXPECT because an ASSERT can't be used in a function that returns a value.
Parsed Parse(const std::vector<std::string>& words) {
    // The first element stands where argv holds the program's name; the options follow it.
    std::vector<wxString> args = {"stavik"};
    for (const std::string& word : words) args.push_back(wxString::FromUTF8(word));
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    Parsed parsed;
    wxString report;
    EXPECT_EQ(ParseArguments(parser, args, report), 0) << report;
    parsed.action = ReadCommandLine(parser, parsed.run);
    return parsed;
}

// Complete but for the model's own option, which the caller passes in more: with nothing added,
// the missing power is the one thing left to refuse.
std::vector<std::string> TestfallRun(std::vector<std::string> more) {
    std::vector<std::string> words = {"--dem", "dem.tif", "--sources", "sources.tif", "--output-path", "/tmp/out",
                                      "--output", "1", "--spreading-algo", "testfall", "--friction-algo",
                                      "reach-angle", "--reach-angle", "20", "--persistence-algo", "weights"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The power goes into gammaExponent, the field that the test option's accessor returns. The rest
// of the set passes IsOk with a power of 3, so a refusal of 9 comes from the power alone.
stkParameters TestfallParameters(double power) {
    stkParameters p;
    p.runName = "testfall";
    p.outputParameters.Select(SusceptibilityMax, true);
    p.spreadingParameters.algorithm = "Testfall";
    p.spreadingParameters.gammaExponent = power;
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 20;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    return p;
}

}  // namespace

TEST(CatalogueExtension, TheCatalogueHoldsTheModel) {
    // The row spells the name in lower case, so finding it in capitals also shows that the lookup
    // ignores case.
    const stkModelInfo* model = FindModelInfo(stkModelKind::Spreading, "TESTFALL");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->model, STK_TEST_MODEL);
    EXPECT_EQ(GetOption(STK_TEST_OPTION_ID).commandLineName, std::string("testfall-power"));
    // The program's own options are found as before.
    EXPECT_EQ(GetOption(stkOptionId::MemoryOpening).commandLineName, std::string("memory-opening"));
}

TEST(CatalogueExtension, TheCommandLineReadsItsOption) {
    stktest::LogCapture log;
    Parsed parsed = Parse(TestfallRun({"--testfall-power", "2.5"}));
    ASSERT_EQ(parsed.action, stkCommandLineAction::Run) << log.Dump();
    EXPECT_EQ(parsed.run.parameters.spreadingParameters.algorithm, "testfall");
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(parsed.run.parameters.spreadingParameters.gammaExponent, 2.5);

    // Required, and refused outside its range, by its name.
    const std::pair<std::vector<std::string>, std::string> refusals[] = {
        {{}, "--testfall-power is required with --spreading-algo testfall."},
        {{"--testfall-power", "9"}, "Testfall's power must be from 0.5 to 8 (--testfall-power 9)."},
        {{"--testfall-power", "0.25"}, "Testfall's power must be from 0.5 to 8 (--testfall-power 0.25)."},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.second);
        log.Clear();
        EXPECT_EQ(Parse(TestfallRun(refusal.first)).action, stkCommandLineAction::Error);
        // The whole list of errors is compared, so a second message would fail too; that is why
        // the log is cleared before each case.
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{refusal.second});
    }
}

TEST(CatalogueExtension, TheUsageAndTheHelpTellIt) {
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    const wxString usage = parser.GetUsageString();
    const wxString help = GetHelpText(parser);
    // The option shows as <str> although its kind is Number: the parser takes it as text, and the
    // range is checked after parsing.
    for (const char* part : {"Spreading algorithm: holmgren, d8, dinf, fairfield, quinn, freeman, gamma, testfall",
                             "--testfall-power=<str>", "Spreading - Testfall's power (0.5 to 8)"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(usage.Find(part), wxNOT_FOUND) << usage;
    }
    // The line breaks at both ends make this match a whole line of the help.
    for (const char* part : {"\n  testfall   a model that only the tests know\n",
                             "--testfall-power", "the power of the slopes (0.5 to 8, required)"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(help.Find(part), wxNOT_FOUND) << help;
    }
    // Its option comes after the options of the program's spreading models.
    EXPECT_LT(usage.Find("--gamma-threshold="), usage.Find("--testfall-power="));
    // Its row is appended to the option table, yet the option must be listed with the spreading
    // ones, before friction begins.
    EXPECT_LT(usage.Find("--testfall-power="), usage.Find("--friction-algo="));
}

TEST(CatalogueExtension, TheParameterFileAndTheChecksKnowIt) {
    stktest::LogCapture log;
    stktest::TempDir dir;
    ASSERT_TRUE(TestfallParameters(3).SaveToFile(dir.File("testfall.ini"))) << log.Dump();
    {
        // Reads the saved file directly, without LoadFromFile, so that a mistake made alike in
        // saving and loading can't hide. The empty defaults below make a missing entry fail its
        // comparison.
        wxFileConfig file("Stavik", wxEmptyString, dir.File("testfall.ini"), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        EXPECT_EQ(file.Read("/Spreading/algorithm", wxEmptyString), "Testfall");
        EXPECT_EQ(file.Read("/Spreading/power", wxEmptyString), "3");
        EXPECT_FALSE(file.HasEntry("/Spreading/x"));
    }
    // A fresh set, so the model and its power can only come from the file.
    stkParameters read;
    ASSERT_TRUE(read.LoadFromFile(dir.File("testfall.ini"))) << log.Dump();
    EXPECT_EQ(read.spreadingParameters.algorithm, "Testfall");
    EXPECT_EQ(read.spreadingParameters.gammaExponent, 3.0);
    EXPECT_TRUE(read.IsOk(true)) << log.Dump();

    log.Clear();
    EXPECT_FALSE(TestfallParameters(9).IsOk(true));
    // 9 is above the upper bound of 8. No command line is involved here, so the message gives the
    // bare value instead of the option's name.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Testfall's power must be from 0.5 to 8 (9 given)."});
}
