#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHelpers.h"
#include "stkCommandLine.h"

namespace {

// Parses a command line written as words, the program name first.
struct Parsed {
    int parseResult = 0;
    stkCommandLineAction action = stkCommandLineAction::Error;
    stkCommandLineRun run;
};

Parsed Parse(const std::vector<std::string>& words) {
    std::vector<wxString> args;
    args.push_back("stavik");
    for (const std::string& w : words) args.push_back(wxString::FromUTF8(w));
    std::vector<wxChar*> argv;
    std::vector<wxWritableWCharBuffer> buffers;
    for (const wxString& a : args) buffers.push_back(a.wchar_str());
    for (auto& b : buffers) argv.push_back(b.data());

    wxCmdLineParser parser(static_cast<int>(argv.size()), argv.data());
    DescribeCommandLine(parser);
    Parsed parsed;
    parsed.parseResult = parser.Parse(false);
    if (parsed.parseResult == 0) parsed.action = ReadCommandLine(parser, parsed.run);
    return parsed;
}

}  // namespace

TEST(CommandLine, WithoutRunOptionsTheWindowOpens) {
    stktest::LogCapture log;
    EXPECT_EQ(Parse({}).action, stkCommandLineAction::OpenWindow);
    EXPECT_EQ(Parse({"--verbose"}).action, stkCommandLineAction::OpenWindow);
    EXPECT_EQ(Parse({"--version"}).action, stkCommandLineAction::ShowVersion);
    EXPECT_EQ(Parse({"-v"}).action, stkCommandLineAction::ShowVersion);
}

TEST(CommandLine, HelpAndMalformedCommandLinesAreRefusedByTheParser) {
    stktest::LogCapture log;
    EXPECT_EQ(Parse({"--help"}).parseResult, -1);
    EXPECT_EQ(Parse({"-h"}).parseResult, -1);
    // An option without its value, an unknown long name, the Windows switch character, a bare word.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--dem"}, {"--no-such-option"}, {"/h"}, {"word"}}) {
        SCOPED_TRACE(words[0]);
        EXPECT_GT(Parse(words).parseResult, 0);
    }
}

TEST(CommandLine, RunOptionsBecomeAParameterSet) {
    stktest::LogCapture log;
    Parsed parsed = Parse({"--dem", "dem.tif", "--sources=src.tif", "--run-name", "valley", "--sources-val", "GE2,5",
                           "--spreading-algo", "holmgren", "--holmgren-x", "4", "--holmgren-dh", "2.5",
                           "--friction-algo", "perla", "--perla-mu", "0,25", "--perla-md", "200", "--max-velocity",
                           "30", "--persistence-algo", "memory", "--memory-length", "12", "--memory-opening", "120",
                           "--output-path", "/tmp/out", "--output", "1,4,7", "--chunks-nb", "3", "--chunk", "2",
                           "--use-source-value", "--threads-nb", "8", "--log-level", "3", "--enable-nodata",
                           "--disable-sparse", "--disable-compress"});
    ASSERT_EQ(parsed.action, stkCommandLineAction::Run) << log.Dump();
    const stkParameters& p = parsed.run.parameters;
    EXPECT_EQ(p.demPath, "dem.tif");
    EXPECT_EQ(p.sourcesPath, "src.tif");
    EXPECT_EQ(p.runName, "valley");
    EXPECT_EQ(p.sourceCondition, GE);
    EXPECT_DOUBLE_EQ(p.sourceValue, 2.5);
    EXPECT_EQ(p.spreadingParameters.algorithm, "holmgren");
    EXPECT_DOUBLE_EQ(p.spreadingParameters.holmgrenExponent, 4.0);
    EXPECT_DOUBLE_EQ(p.spreadingParameters.holmgrenDh, 2.5);
    EXPECT_EQ(p.frictionParameters.algorithm, "perla");
    EXPECT_DOUBLE_EQ(p.frictionParameters.perlaMu, 0.25);
    EXPECT_DOUBLE_EQ(p.frictionParameters.perlaMd, 200.0);
    EXPECT_DOUBLE_EQ(p.frictionParameters.maxVelocity, 30.0);
    EXPECT_EQ(p.persistenceParameters.algorithm, "memory");
    EXPECT_EQ(p.persistenceParameters.memoryLength, 12);
    EXPECT_DOUBLE_EQ(p.persistenceParameters.memoryOpening, 120.0);
    EXPECT_EQ(p.outputDir, "/tmp/out/");
    EXPECT_TRUE(p.outputParameters.susceptibilityMax);
    EXPECT_FALSE(p.outputParameters.susceptibilitySum);
    EXPECT_FALSE(p.outputParameters.extentMax);
    EXPECT_TRUE(p.outputParameters.extentSum);
    EXPECT_TRUE(p.outputParameters.polygonsEachPropagation);
    EXPECT_EQ(p.chunksNb, 3);
    EXPECT_EQ(p.chunk, 2);
    EXPECT_TRUE(p.useSourceValue);
    EXPECT_EQ(parsed.run.threadsNb, 8);
    EXPECT_EQ(parsed.run.logLevel, 3);
    EXPECT_TRUE(parsed.run.enableNodata);
    EXPECT_TRUE(parsed.run.disableSparse);
    EXPECT_TRUE(parsed.run.disableCompress);
}

TEST(CommandLine, DefaultsOfARun) {
    stktest::LogCapture log;
    Parsed parsed = Parse({"--dem", "dem.tif"});
    ASSERT_EQ(parsed.action, stkCommandLineAction::Run);
    EXPECT_EQ(parsed.run.parameters.sourceCondition, GT);
    EXPECT_EQ(parsed.run.parameters.sourceValue, 0.0);
    EXPECT_EQ(parsed.run.threadsNb, 0);
    EXPECT_EQ(parsed.run.logLevel, 0);
    EXPECT_FALSE(parsed.run.parameters.outputParameters.Any());
}

TEST(CommandLine, MalformedValuesAreReported) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const Case cases[] = {
        {{"--sources", "s.tif"}, "The command line describes a run but names no DEM (--dem)."},
        {{"--dem", "d", "--holmgren-x", "four"}, "The value of --holmgren-x is not a number: 'four'."},
        {{"--dem", "d", "--sources-val", "2"},
         "The value of --sources-val must be a condition (eq, gt, ge, lt or le) followed by a number, for example "
         "gt2: '2'."},
        {{"--dem", "d", "--sources-val", "gtx"},
         "The value of --sources-val is not a condition followed by a number: 'gtx'."},
        {{"--dem", "d", "--output", "1,8"},
         "Unknown output '8' in --output: use the numbers 1 to 6, and 7 for the extent polygons."},
        {{"--dem", "d", "--output", ","}, "The value of --output names no output: ','."},
        {{"--dem", "d", "--memory-length", "2.5"}, "The value of --memory-length is not a whole number: '2.5'."},
        {{"--dem", "d", "--log-level", "4"}, "The log level must be 1, 2 or 3 (--log-level 4)."},
        {{"--dem", "d", "--threads-nb", "-2"}, "The number of threads cannot be negative (--threads-nb -2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        stktest::LogCapture log;
        EXPECT_EQ(Parse(c.words).action, stkCommandLineAction::Error);
        EXPECT_TRUE(log.Has(wxLOG_Error, c.message)) << log.Dump();
    }
}

TEST(CommandLine, LogoIsDrawnBetweenRulesOfItsWidth) {
    wxArrayString lines = wxSplit(stavikLogo, '\n', '\0');
    // A line end, the rule, three drawing lines, the rule, two line ends.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_TRUE(lines[0].IsEmpty());
    EXPECT_EQ(lines[1], lines[5]);
    EXPECT_TRUE(lines[1].StartsWith(" _"));
    for (int i = 2; i <= 4; ++i) {
        EXPECT_TRUE(lines[i].StartsWith("  ")) << lines[i];
        EXPECT_LE(lines[i].Trim().length(), lines[1].length()) << lines[i];
    }
    EXPECT_TRUE(stavikLogo.EndsWith("\n\n"));
}

TEST(CommandLine, UsageNamesTheModelsOfTheirList) {
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    const wxString usage = parser.GetUsageString();
    for (const char* line : {"Spreading algorithm: holmgren, d8, dinf, fairfield, quinn, freeman, gamma",
                             "Friction algorithm: reach-angle, variable-reach-angle, perla",
                             "Persistence algorithm: weights, memory",
                             "Persistence - weights options: default, gamma, cosine, null"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(usage.Find(line), wxNOT_FOUND) << usage;
    }
}
