/*
 * Checks the command line in both directions: from raw argument bytes to a filled parameter set,
 * and from a parameter set back to a command that repeats it. Most tests go through Parse, which
 * describes the options, parses the words and then reads them into a run, so a case sees either a
 * parse result other than 0 or the action that was read. Refusals are compared with the logged
 * text, so a log capture has to exist before the parse it watches. CompleteRun gives a valid run
 * to which cases append options, relying on a later option replacing an earlier one. Some tests
 * hold texts and values written by hand, while others walk the model catalogue and the output
 * table, so that a new entry there is tested without a new case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "TestHelpers.h"
#include "base/stkNumberFormat.h"
#include "params/stkModelCatalogue.h"
#include "params/stkOptionChecks.h"
#include "params/stkOutputTypes.h"
#include "stkCommandLine.h"

namespace {

// Parses a command line written as words, the program name first.
struct Parsed {
    // 0 when the words were parsed, -1 after a request for help, positive for a malformed command
    // line.
    int parseResult = 0;
    // Keeps the value Error when parsing fails, because ReadCommandLine is then not called. The
    // parse result or the logged message tells a syntax error from a refused run.
    stkCommandLineAction action = stkCommandLineAction::Error;
    stkCommandLineRun run;
};

// Takes the words as UTF-8 and puts the program name in front, since the parser skips the first
// argument. The parser is new on each call, so no option carries over between two calls in one
// test. The parser's own report is dropped here; a test that needs its text calls ParseArguments
// itself.
Parsed Parse(const std::vector<std::string>& words) {
    std::vector<wxString> args;
    args.push_back("stavik");
    for (const std::string& w : words) args.push_back(wxString::FromUTF8(w));
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    Parsed parsed;
    wxString report;
    parsed.parseResult = ParseArguments(parser, args, report);
    if (parsed.parseResult == 0) parsed.action = ReadCommandLine(parser, parsed.run);
    return parsed;
}

// The words of a complete run, to which a case adds or changes options.
std::vector<std::string> CompleteRun(std::vector<std::string> more = {}) {
    // The words come strictly in pairs of option and value, with no switches;
    // EveryRequiredOptionIsNamedWhenMissing steps through them two by two and depends on it. d8
    // needs no number of its own, and --weights can be left out because it has a default.
    std::vector<std::string> words = {"--dem", "dem.tif", "--sources", "sources.tif", "--output-path", "/tmp/out",
                                      "--output", "1", "--spreading-algo", "d8", "--friction-algo", "reach-angle",
                                      "--reach-angle", "20", "--persistence-algo", "weights"};
    // The added words must come last: with {"--friction-algo", "perla"} the line holds
    // --friction-algo twice, and the second one, perla, is the one that counts.
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Joins the parts as plain text and normalises nothing. The result is compared character by
// character, so the name should be a simple file name.
wxString InWorkingDirectory(const wxString& name) {
    return wxGetCwd() + wxFileName::GetPathSeparator() + name;
}

}  // namespace

// Switches such as --verbose do not count as asking for a run, so the window still opens. Compare
// --precision, which on its own does ask for one and is then refused for its missing values.
TEST(CommandLine, WithoutRunOptionsTheWindowOpens) {
    stktest::LogCapture log;
    EXPECT_EQ(Parse({}).action, stkCommandLineAction::OpenWindow);
    EXPECT_EQ(Parse({"--verbose"}).action, stkCommandLineAction::OpenWindow);
    EXPECT_EQ(Parse({"--version"}).action, stkCommandLineAction::ShowVersion);
    EXPECT_EQ(Parse({"-v"}).action, stkCommandLineAction::ShowVersion);
}

// The parser answers -1 when it has shown the help and a positive number for a syntax error, so
// the sign alone separates the two.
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
    // The forms are mixed so that one line covers them: a value after a space or after '=', a
    // decimal comma as well as a point, and a condition in capitals. "GE2,5" splits into the
    // condition GE and the number 2.5.
    Parsed parsed = Parse({"--dem", "dem.tif", "--sources=src.tif", "--run-name", "valley", "--sources-val", "GE2,5",
                           "--spreading-algo", "holmgren", "--holmgren-x", "4", "--holmgren-dh", "2.5",
                           "--friction-algo", "perla", "--perla-mu", "0,25", "--perla-md", "200", "--max-velocity",
                           "30", "--persistence-algo", "memory", "--memory-length", "12", "--memory-opening", "120",
                           "--output-path", "/tmp/out", "--output", "1,4,7", "--chunks-nb", "3", "--chunk", "2",
                           "--use-source-value", "--threads-nb", "8", "--log-level", "3", "--enable-nodata",
                           "--disable-sparse", "--disable-compress"});
    // Stops the test here on a refusal, since the run would then hold values that say nothing
    // about the options.
    ASSERT_EQ(parsed.action, stkCommandLineAction::Run) << log.Dump();
    const stkParameters& p = parsed.run.parameters;
    // Relative paths are made absolute against the working directory.
    EXPECT_EQ(p.demPath, InWorkingDirectory("dem.tif"));
    EXPECT_EQ(p.sourcesPath, InWorkingDirectory("src.tif"));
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
    // The folder comes back with a closing separator that the option did not have, so file names
    // can be appended to it directly.
    EXPECT_EQ(p.outputDir, "/tmp/out/");
    // "1,4,7" is a list and not a range: 1 is the maximum susceptibility, 4 the summed extent and
    // 7 the polygons. Output 3, the maximum extent, lies between them and must stay off.
    EXPECT_TRUE(p.outputParameters.IsSelected(SusceptibilityMax));
    EXPECT_FALSE(p.outputParameters.IsSelected(SusceptibilitySum));
    EXPECT_FALSE(p.outputParameters.IsSelected(ExtentMax));
    EXPECT_TRUE(p.outputParameters.IsSelected(ExtentSum));
    EXPECT_TRUE(p.outputParameters.IsSelected(ExtentPolygons));
    EXPECT_EQ(p.chunksNb, 3);
    EXPECT_EQ(p.chunk, 2);
    EXPECT_TRUE(p.useSourceValue);
    EXPECT_EQ(parsed.run.threadsNb, 8);
    EXPECT_EQ(parsed.run.logLevel, 3);
    // The setting is an optional, so it is compared with a filled one. An unset value equals
    // neither true nor false and would fail here.
    EXPECT_EQ(p.processingParameters.zeroIsNodata, std::optional<bool>(true));
    EXPECT_TRUE(parsed.run.disableSparse);
    EXPECT_TRUE(parsed.run.disableCompress);
}

TEST(CommandLine, DefaultsOfARun) {
    stktest::LogCapture log;
    Parsed parsed = Parse(CompleteRun());
    ASSERT_EQ(parsed.action, stkCommandLineAction::Run) << log.Dump();
    const stkParameters& p = parsed.run.parameters;
    // With no --sources-val the condition is the same as for gt0: source values greater than 0.
    EXPECT_EQ(p.sourceCondition, GT);
    EXPECT_EQ(p.sourceValue, 0.0);
    EXPECT_EQ(p.persistenceParameters.weightsOption, "default");
    // 0 stands for no velocity limit. It can be stored as such, although --max-velocity itself
    // accepts only values above 0.
    EXPECT_EQ(p.frictionParameters.maxVelocity, 0.0);
    EXPECT_FALSE(p.useSourceValue);
    EXPECT_EQ(p.chunksNb, 1);
    EXPECT_EQ(parsed.run.threadsNb, 0);
    // 0 lies outside the accepted levels 1 to 3, so it tells that no level was given.
    EXPECT_EQ(parsed.run.logLevel, 0);
    EXPECT_FALSE(parsed.run.quiet);
    // The framework's verbose switch is the verbose log level, unless a level is given.
    EXPECT_EQ(Parse(CompleteRun({"--verbose"})).run.logLevel, 3);
    EXPECT_EQ(Parse(CompleteRun({"--verbose", "--log-level", "1"})).run.logLevel, 1);
    EXPECT_TRUE(Parse(CompleteRun({"--quiet"})).run.quiet);
    EXPECT_TRUE(Parse(CompleteRun({"-q"})).run.quiet);
}

// The settings that change the results: unset unless the command line (or its parameter file)
// fixes them; a negated switch fixes its setting off.
TEST(CommandLine, SettingsThatChangeTheResultsAreFixedByTheirOptions) {
    stktest::LogCapture log;
    struct Case {
        std::vector<std::string> words;
        // The braces below fill precision, avoidStraightPatterns and zeroIsNodata in that order.
        // An empty optional means that the command line left the setting open, which is not the
        // same as false.
        ProcessingParameters expected;
    };
    // A minus after a switch is the framework's negated form: "--enable-nodata-" gives false,
    // whereas leaving the switch out gives no value at all. The precision is read with a decimal
    // comma or an exponent too.
    const Case cases[] = {
        {{}, {}},
        {{"--precision", "1e-4"}, {1e-4, std::nullopt, std::nullopt}},
        {{"--precision", "0,001"}, {0.001, std::nullopt, std::nullopt}},
        {{"--avoid-straight-patterns"}, {std::nullopt, true, std::nullopt}},
        {{"--avoid-straight-patterns-", "--enable-nodata-"}, {std::nullopt, false, false}},
        {{"--enable-nodata"}, {std::nullopt, std::nullopt, true}},
    };
    for (const Case& c : cases) {
        // The first case has no words, so it needs a label of its own; words[0] would read past
        // the end of an empty vector.
        SCOPED_TRACE(c.words.empty() ? std::string("none") : c.words[0]);
        Parsed parsed = Parse(CompleteRun(c.words));
        ASSERT_EQ(parsed.action, stkCommandLineAction::Run) << log.Dump();
        EXPECT_TRUE(parsed.run.parameters.processingParameters == c.expected);
    }
    // Any of them alone asks for a run, as every run option does.
    EXPECT_EQ(Parse({"--precision", "0.001"}).action, stkCommandLineAction::Error);
    EXPECT_EQ(Parse({"--avoid-straight-patterns-"}).action, stkCommandLineAction::Error);
}

// A missing value is named by the option that gives it, not by what fails later without it
// ("Spreading algorithm undefined.", "Source file not found ().").
TEST(CommandLine, MissingRequiredValuesAreNamedByTheirOption) {
    struct Case {
        std::vector<std::string> words;
        // The complete list of errors in the order they are logged. An additional, missing or
        // reordered message fails the case.
        std::vector<std::string> messages;
    };
    // The first case shows that the general values are reported together and not one per attempt.
    // The second chooses perla without --perla-md and memory without its length and opening, yet
    // expects only the message about --sources: the options of a model are asked for once the
    // general ones are present. "Gamma" is matched in any case and comes back in the message in
    // its catalogue spelling.
    const Case cases[] = {
        {{"--sources", "s.tif"},
         {"--dem is required.", "--output-path is required.",
          "--output is required: the numbers of the outputs, for example 1,3 (see --help).",
          "--spreading-algo is required: holmgren, d8, dinf, fairfield, quinn, freeman, gamma, rho8 or conefall.",
          "--friction-algo is required: reach-angle, variable-reach-angle or perla.",
          "--persistence-algo is required: weights or memory."}},
        {{"--dem", "d.tif", "--output-path", "o", "--output", "1", "--spreading-algo", "d8", "--friction-algo",
          "perla", "--perla-mu", "0.2", "--persistence-algo", "memory"},
         {"--sources is required.", }},
        {CompleteRun({"--spreading-algo", "holmgren"}), {"--holmgren-x is required with --spreading-algo holmgren."}},
        {CompleteRun({"--spreading-algo", "Gamma"}), {"--gamma-x is required with --spreading-algo gamma."}},
        {CompleteRun({"--friction-algo", "perla"}),
         {"--perla-mu is required with --friction-algo perla.", "--perla-md is required with --friction-algo perla."}},
        {CompleteRun({"--friction-algo", "variable-reach-angle"}),
         {"--reach-angles is required with --friction-algo variable-reach-angle."}},
        {CompleteRun({"--persistence-algo", "memory", "--memory-length", "5"}),
         {"--memory-opening is required with --persistence-algo memory."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.front());
        // Made anew for each case, so that the exact comparison below does not see the messages of
        // the case before.
        stktest::LogCapture log;
        EXPECT_EQ(Parse(c.words).action, stkCommandLineAction::Error);
        EXPECT_EQ(log.Texts(wxLOG_Error), c.messages) << log.Dump();
    }
}

TEST(CommandLine, UnknownModelNamesListTheKnownOnes) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // CompleteRun already holds a valid word for the three algorithms, so these cases also show
    // that the appended word is the one that gets checked. --weights has no earlier value; its
    // default gives way in the same manner.
    const Case cases[] = {
        {CompleteRun({"--spreading-algo", "holmgrem"}),
         "Unknown spreading algorithm 'holmgrem' in --spreading-algo: use holmgren, d8, dinf, fairfield, quinn, "
         "freeman, gamma, rho8 or conefall."},
        {CompleteRun({"--friction-algo", "coulomb"}),
         "Unknown friction algorithm 'coulomb' in --friction-algo: use reach-angle, variable-reach-angle or perla."},
        {CompleteRun({"--persistence-algo", "none"}),
         "Unknown persistence algorithm 'none' in --persistence-algo: use weights or memory."},
        {CompleteRun({"--weights", "cos"}), "Unknown weights option 'cos' in --weights: use default, gamma, cosine or null."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        stktest::LogCapture log;
        EXPECT_EQ(Parse(c.words).action, stkCommandLineAction::Error);
        // One message and no more: an unknown name must not be followed by complaints about
        // options that some model would need.
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{c.message}) << log.Dump();
    }
    // Every word the engine accepts is taken, in any case.
    for (const char* word : {"rho8", "conefall", "RHO8", "Holmgren"}) {
        SCOPED_TRACE(word);
        stktest::LogCapture log;
        // Holmgren cannot run without its exponent, so --holmgren-x is given for all four words.
        // It also shows that the option of a model that was not chosen does not stop the run.
        EXPECT_EQ(Parse(CompleteRun({"--spreading-algo", word, "--holmgren-x", "2"})).action,
                  stkCommandLineAction::Run)
            << log.Dump();
    }
}

// A study repeated from its parameter file: the file's values, its relative paths taken from its
// own folder, and the options given beside it in place of its values.
TEST(CommandLine, ParameterFileWithOverridingOptions) {
    stktest::LogCapture log;
    stktest::TempDir dir;
    // The study mixes relative paths (the elevation file and the output folder) with an absolute
    // one (the sources), because the two must be treated differently when the file is read from
    // another working directory.
    stkParameters study;
    study.runName = "valley";
    study.demPath = "inputs/dem.tif";
    study.sourcesPath = dir.File("sources.tif");
    study.SetOutputDir("runs");
    study.sourceCondition = GE;
    study.sourceValue = 2;
    study.outputParameters.Select(SusceptibilityMax);
    study.outputParameters.Select(Velocity);
    study.spreadingParameters.algorithm = "holmgren";
    study.spreadingParameters.holmgrenExponent = 4;
    study.spreadingParameters.holmgrenDh = 2;
    study.persistenceParameters.algorithm = "memory";
    study.persistenceParameters.memoryLength = 12;
    study.persistenceParameters.memoryOpening = 120;
    study.frictionParameters.algorithm = "reach-angle";
    study.frictionParameters.reachAngle = 22;
    study.frictionParameters.maxVelocity = 40;
    ASSERT_TRUE(study.SaveToFile(dir.File("study.ini")));

    // With no other option the file alone must be enough for a run, so the required values count
    // as given wherever they come from.
    Parsed same = Parse({"--parameters", dir.File("study.ini")});
    ASSERT_EQ(same.action, stkCommandLineAction::Run) << log.Dump();
    const stkParameters& p = same.run.parameters;
    EXPECT_EQ(p.runName, "valley");
    // "inputs/dem.tif" is completed with the folder of study.ini, not with the working directory,
    // so a study folder can be moved as a whole. The absolute sources path stays as it was.
    EXPECT_EQ(p.demPath, dir.File("inputs/dem.tif"));
    EXPECT_EQ(p.sourcesPath, dir.File("sources.tif"));
    EXPECT_EQ(p.outputDir, dir.File("runs/"));
    EXPECT_EQ(p.sourceCondition, GE);
    EXPECT_EQ(p.sourceValue, 2.0);
    EXPECT_EQ(p.spreadingParameters.holmgrenExponent, 4.0);
    EXPECT_EQ(p.persistenceParameters.memoryLength, 12);
    EXPECT_EQ(p.frictionParameters.reachAngle, 22.0);
    EXPECT_TRUE(p.outputParameters.IsSelected(Velocity));
    EXPECT_FALSE(p.outputParameters.IsSelected(ExtentMax));

    // Options replace single values and leave the rest of the file in force: the reach angle goes
    // from 22 to 20 while the velocity limit stays 40. A relative path typed here belongs to the
    // working directory, unlike the same path inside the file.
    Parsed changed = Parse({"--parameters", dir.File("study.ini"), "--run-name", "valley-20", "--reach-angle", "20",
                            "--dem", "other.tif", "--output", "3", "--spreading-algo", "gamma", "--gamma-x", "3"});
    ASSERT_EQ(changed.action, stkCommandLineAction::Run) << log.Dump();
    const stkParameters& q = changed.run.parameters;
    EXPECT_EQ(q.runName, "valley-20");
    EXPECT_EQ(q.frictionParameters.reachAngle, 20.0);
    EXPECT_EQ(q.frictionParameters.maxVelocity, 40.0);
    EXPECT_EQ(q.demPath, InWorkingDirectory("other.tif"));
    EXPECT_TRUE(q.outputParameters.IsSelected(ExtentMax));
    // --output replaces the whole selection of the file. If it were added to it, outputs 1 and 3
    // would both be on.
    EXPECT_FALSE(q.outputParameters.IsSelected(SusceptibilityMax));
    EXPECT_EQ(q.spreadingParameters.algorithm, "gamma");
    EXPECT_EQ(q.spreadingParameters.gammaExponent, 3.0);
    EXPECT_EQ(q.persistenceParameters.memoryOpening, 120.0);

    // The file holds only the options of its own models: another model needs its own.
    log.Clear();
    EXPECT_EQ(Parse({"--parameters", dir.File("study.ini"), "--friction-algo", "perla", "--perla-mu", "0.2"}).action,
              stkCommandLineAction::Error);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"--perla-md is required with --friction-algo perla."});

    log.Clear();
    EXPECT_EQ(Parse({"--parameters", dir.File("none.ini")}).action, stkCommandLineAction::Error);
    EXPECT_TRUE(log.Has(wxLOG_Error, "The parameter file " + dir.File("none.ini") + " does not exist (--parameters)."))
        << log.Dump();
    // Written as raw text because the file needs an algorithm name that the reader must refuse.
    // Two messages are expected: the cause found in the file, then the file and the option that
    // named it.
    ASSERT_TRUE(stktest::WriteFileBytes(dir.File("bad.ini"), "[Spreading]\nalgorithm=holmgrem\n"));
    log.Clear();
    EXPECT_EQ(Parse({"--parameters", dir.File("bad.ini")}).action, stkCommandLineAction::Error);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Unknown spreading algorithm : holmgrem")) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Error, "The parameter file " + dir.File("bad.ini") + " cannot be run (--parameters)."))
        << log.Dump();
}

TEST(CommandLine, MistypedOptionsGetOneLineOfHelp) {
    struct Case {
        std::vector<std::string> words;
        const char* expected;
    };
    // A suggestion needs a close name: "spreading-alg" lacks one letter and "outputs" has one too
    // many, while "colour" is near no option and gets none. With a single dash "dem" is read as a
    // short option, so the message says "option" and not "long option", but the long name is still
    // suggested.
    const Case cases[] = {
        {{"--spreading-alg", "d8"},
         "Unknown long option 'spreading-alg': did you mean --spreading-algo?\n"
         "Run \"stavik --help\" to see every option.\n"},
        {{"--outputs", "1"}, "Unknown long option 'outputs': did you mean --output?\n"
                             "Run \"stavik --help\" to see every option.\n"},
        {{"-dem", "x"}, "Unknown option 'dem': did you mean --dem?\nRun \"stavik --help\" to see every option.\n"},
        {{"--colour", "red"}, "Unknown long option 'colour'\nRun \"stavik --help\" to see every option.\n"},
        {{"--dem"}, "Option 'dem' requires a value.\nRun \"stavik --help\" to see every option.\n"},
        {{"word"}, "Unexpected parameter 'word'\nRun \"stavik --help\" to see every option.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The steps of Parse are written out here because the test needs the parser's report.
        // ParseArguments has to run first, since it fills the text that DescribeParseError then
        // shortens. The words are plain ASCII, so converting them does not depend on the locale.
        std::vector<wxString> args = {"stavik"};
        for (const std::string& w : c.words) args.push_back(w);
        wxCmdLineParser parser;
        DescribeCommandLine(parser);
        wxString report;
        EXPECT_GT(ParseArguments(parser, args, report), 0);
        EXPECT_EQ(DescribeParseError(report), c.expected);
    }
}

// Under LC_ALL=C the framework read the arguments as ASCII: a run name "Zürich Süd" became mojibake.
TEST(CommandLine, ArgumentsAreReadAsUtf8WhateverTheLocale) {
    // Arrays and not string literals, because argv holds pointers to writable characters.
    char program[] = "stavik";
    // The literal is cut before the d: a hex escape takes as many hex digits as follow, so "\xBCd"
    // would be read as one escape.
    char name[] = "Z\xC3\xBCrich S\xC3\xBC" "d";
    char latin1[] = "Z\xFCrich";  // not UTF-8: read in the locale's encoding, never dropped
    char* argv[] = {program, name, latin1};
    std::vector<wxString> arguments;
    ASSERT_TRUE(DecodeArguments(3, argv, arguments));
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "stavik");
    EXPECT_EQ(arguments[1], wxString::FromUTF8("Z\xC3\xBCrich S\xC3\xBC" "d"));
    // The single byte FC is the Latin-1 form of the character that UTF-8 writes as C3 BC, so both
    // spellings have to end as the same text.
    EXPECT_EQ(arguments[2], wxString::FromUTF8("Z\xC3\xBCrich"));
}

// Bytes written as UTF-8 that encode no character (F4 90 8F 9A, beyond U+10FFFF; ED A0 80, half of
// a surrogate pair) were read as such, and the parameter file written from them tripped a
// framework assertion with a call stack. The argument is refused, named by its place and bytes.
TEST(CommandLine, ArgumentThatEncodesNoCharacterIsRefused) {
    // This differs from the lone Latin-1 byte of the test above. That byte does not have the form
    // of UTF-8 and is read in another encoding, whereas these sequences have the form but no
    // character behind them, so there is nothing to read them as.
    struct Case {
        const char* bytes;
        const char* shown;
    };
    // In the message each refused byte is written as \x and two capital hex digits, while the
    // ordinary characters around it stay readable. This keeps the message itself valid text.
    const Case cases[] = {{"a\xF4\x90\x8F\x9A", "a\\xF4\\x90\\x8F\\x9A"}, {"/data/\xED\xA0\x80.tif", "/data/\\xED\\xA0\\x80.tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::string bytes = c.bytes;
        char program[] = "stavik";
        char option[] = "--run-name";
        // The string owns a writable copy that ends with a NUL, and it must outlive the call
        // because argv only points into it.
        char* argv[] = {program, option, &bytes[0]};
        stktest::LogCapture log;
        std::vector<wxString> arguments;
        EXPECT_FALSE(DecodeArguments(3, argv, arguments));
        // Arguments are counted with the program as 0, so --run-name is argument 1 and its value
        // is argument 2.
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<std::string>{std::string("The argument 2 on the command line, '") + c.shown +
                                           "', is not valid UTF-8 text: it encodes no Unicode character."});
    }
}

TEST(CommandLine, QuotedCommandReadsBackIntoTheSameWords) {
    EXPECT_EQ(QuoteCommandLine({"stavik", "--dem", "/data/dem.tif", "--run-name=a,b", "--output", "1,3"}),
              "stavik --dem /data/dem.tif --run-name=a,b --output 1,3");
    EXPECT_EQ(QuoteCommandLine({"stavik", "--parameters", "runs/v/Stavik parameters.ini"}),
              "stavik --parameters 'runs/v/Stavik parameters.ini'");
    // A single quote cannot stand inside single quotes, so the quoting closes, adds an escaped
    // quote and opens again: it's becomes 'it'\''s'. The empty word must be written as '' or the
    // shell would drop it and the words after it would move up.
    EXPECT_EQ(QuoteCommandLine({"stavik", "--run-name", "it's", ""}), "stavik --run-name 'it'\\''s' ''");
    // Single quotes keep the shell from replacing $HOME. The letter outside ASCII is quoted too,
    // though its bytes stay as they are.
    EXPECT_EQ(QuoteCommandLine({"stavik", "--run-name", wxString::FromUTF8("Z\xC3\xBCrich"), "$HOME"}),
              wxString::FromUTF8("stavik --run-name 'Z\xC3\xBCrich' '$HOME'"));
}

// A run started from the window logs the command line that repeats it. Split by a real shell and
// read by the command line, it gives the same parameter set and the same run preferences, whatever
// its paths and names hold.
TEST(CommandLine, CommandThatRepeatsARunReadsBackIntoTheSameRun) {
    struct Case {
        const char* what;
        // Changes the common run that the loop sets up, so a case states only what differs from
        // it. The first case changes nothing and tests that common run itself.
        std::function<void(stkParameters&, stkRunCommandSettings&)> change;
    };
    const std::vector<Case> cases = {
        {"holmgren, weights, reach angle", [](stkParameters&, stkRunCommandSettings&) {}},
        {"gamma, memory, perla, every output, preferences off their defaults",
         [](stkParameters& p, stkRunCommandSettings& s) {
             // 0.1 + 0.2 is not the double nearest to 0.3 but 0.30000000000000004. The command
             // therefore has to write enough digits for the same double to be read back.
             p.spreadingParameters = SpreadingParameters{"gamma", 0.0, 0.0, 1.5, 0.1 + 0.2};
             p.persistenceParameters = PersistenceParameters{"memory", "", 12, 120.25};
             p.frictionParameters = FrictionParameters{"perla", 0.0, 0.25, 200.0, 0.0};
             p.outputParameters = OutputParameters();
             // The pointer is used without a check, which holds because 1 to 7 are the output
             // numbers that the command line knows.
             for (int n = 1; n <= 7; ++n) p.outputParameters.Select(FindOutputTypeByCommandLineNumber(n)->type, true);
             // The condition is followed directly by a negative number with an exponent, so
             // reading it back must not stop at the minus or at the e.
             p.sourceCondition = LE;
             p.sourceValue = -2.5e-7;
             p.useSourceValue = true;
             p.processingParameters.precision = 0.002;
             p.processingParameters.avoidStraightPatterns = true;
             p.processingParameters.zeroIsNodata = true;
             s = stkRunCommandSettings{3, false, false};
         }},
        {"variable reach angles, a chunk", [](stkParameters& p, stkRunCommandSettings&) {
             p.frictionParameters = FrictionParameters{"variable-reach-angle", 0.0, 0.0, 0.0, 40.0};
             // Gathers the characters that a shell treats specially: a blank, a dollar,
             // backquotes, a backslash and both kinds of quote.
             p.SetFrictionPath("/data/-angles $HOME `x` \\ \"q\" 'it''s'.tif");
             p.chunksNb = 4;
             p.chunk = 2;
             // Fixed to false, not left unset: the command must carry the negated switches,
             // otherwise the repeated run would come back with empty settings.
             p.processingParameters.avoidStraightPatterns = false;
             p.processingParameters.zeroIsNodata = false;
         }},
        {"names a shell would read otherwise", [](stkParameters& p, stkRunCommandSettings&) {
             // Unquoted, the apostrophe would open a string and the semicolon would start a second
             // command. The literal is cut after \xA9 because the b that follows is a hex digit.
             p.runName = wxString::FromUTF8("val d'Anniviers; rm -rf * \xC3\xA9" "boulement");
             // The text "--dem=" inside a value must not be taken for an option, and the two
             // spaces must not shrink to one as they would in an unquoted line.
             p.demPath = "/data/--dem=x/dem with  two spaces.tif";
             p.sourcesPath = "/data/*.tif";
             p.SetOutputDir("/data/new\nline/out");
             p.persistenceParameters.weightsOption = "null";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stkParameters p;
        p.runName = "valley";
        // The paths are absolute so that they come back unchanged; a relative one would return
        // completed with the working directory and fail the comparison.
        p.demPath = "/data/dem.tif";
        p.sourcesPath = "/data/sources.tif";
        p.SetOutputDir("/data/runs");
        p.sourceCondition = GT;
        p.sourceValue = 0.0;
        p.spreadingParameters = SpreadingParameters{"holmgren", 4.0, 2.0, 0.0, 0.0};
        p.persistenceParameters = PersistenceParameters{"weights", "default", 0, 0.0};
        p.frictionParameters = FrictionParameters{"reach-angle", 22.0, 0.0, 0.0, 40.0};
        p.outputParameters.Select(SusceptibilityMax);
        p.outputParameters.Select(ExtentMax);
        stkRunCommandSettings settings;
        settings.threadsNb = 8;
        // Runs after the common values are set, since it overwrites some of them, the thread
        // number included.
        c.change(p, settings);

        std::vector<wxString> words;
        ASSERT_TRUE(GetRunCommandWords(p, settings, words));
        const wxString line = QuoteCommandLine(words);
        // The shell splits the line; printf gives each word back, ended by a NUL.
        FILE* shell = popen(("printf '%s\\0' " + line).utf8_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string output;
        char buffer[4096];
        // The length is passed to append because the output is full of NULs; appending the buffer
        // as a C string would stop at the first one. The loop also covers output longer than the
        // buffer.
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), shell)) > 0;) output.append(buffer, n);
        ASSERT_EQ(pclose(shell), 0) << line;
        std::vector<std::string> split;
        // Each word ends at its NUL, so a\0\0b\0 gives "a", "" and "b". An empty word is kept,
        // which a split that skips empty parts would lose.
        for (size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos; start = end + 1) {
            split.push_back(output.substr(start, end - start));
        }
        ASSERT_FALSE(split.empty());
        EXPECT_EQ(split[0], "stavik");
        // Must hold before the loop below, which uses the index of one list in the other.
        ASSERT_EQ(split.size(), words.size()) << line;
        for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(wxString::FromUTF8(split[i]), words[i]);

        stktest::LogCapture log;
        // The program name is left out because Parse puts its own in front.
        const Parsed parsed = Parse(std::vector<std::string>(split.begin() + 1, split.end()));
        ASSERT_EQ(parsed.action, stkCommandLineAction::Run) << line << "\n" << log.Dump();
        // The entries of the parameter file give each set as one list of pairs, so a single
        // comparison covers what such a file holds. The values that matter to the repeated run are
        // then also compared one by one.
        std::vector<std::pair<wxString, wxString>> expected, read;
        ASSERT_TRUE(p.GetFileEntries(expected));
        ASSERT_TRUE(parsed.run.parameters.GetFileEntries(read));
        EXPECT_EQ(read, expected) << line;
        EXPECT_EQ(parsed.run.parameters.reachAnglesPath, p.reachAnglesPath);
        EXPECT_EQ(parsed.run.parameters.chunksNb, p.chunksNb);
        EXPECT_EQ(parsed.run.parameters.chunk, p.chunk);
        EXPECT_EQ(parsed.run.threadsNb, settings.threadsNb);
        EXPECT_EQ(parsed.run.parameters.processingParameters.precision, p.processingParameters.precision);
        EXPECT_EQ(parsed.run.parameters.processingParameters.avoidStraightPatterns,
                  p.processingParameters.avoidStraightPatterns);
        EXPECT_EQ(parsed.run.parameters.processingParameters.zeroIsNodata, p.processingParameters.zeroIsNodata);
        // The two sides have opposite senses: the settings say what is on, the run says what was
        // switched off.
        EXPECT_EQ(parsed.run.disableSparse, !settings.sparse);
        EXPECT_EQ(parsed.run.disableCompress, !settings.compress);
    }
}

TEST(CommandLine, HelpNamesEveryModelOutputAndExample) {
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    const wxString help = GetHelpText(parser);
    // The fragments take a sample from each part of the help: models, outputs, exit codes, units,
    // ranges, defaults and examples. The spaces around the model names and the 7 belong to the
    // layout and keep a match inside another word from counting.
    for (const char* part : {"  rho8 ", "  conefall ", "  7  extent polygon of each propagation",
                             "0 completed, 1 a check or a step of the run failed, 2 the command line",
                             "maximum velocity, m/s", "(1 to 100, required)", "(default: default)",
                             "  stavik --dem dem.tif --sources sources.tif", "  stavik --parameters "}) {
        SCOPED_TRACE(part);
        EXPECT_NE(help.Find(part), wxNOT_FOUND) << help;
    }
    // The option table comes first.
    EXPECT_LT(help.Find("--spreading-algo=<str>"), help.Find("Spreading algorithms (--spreading-algo):"));
}

TEST(CommandLine, MalformedValuesAreReported) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // The option --dem d stands in front of each malformed value, and other required values are
    // missing. The test therefore asks only that the message is among the errors, not that it is
    // alone. In "1,8" just the 8 is named, and "," splits into nothing but empty parts. The -2
    // after --threads-nb is taken as its value, not as another option.
    const Case cases[] = {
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
    // The NUL as third argument turns off the escape character of wxSplit, which is a backslash by
    // default, so backslashes in the drawing stay as they are.
    wxArrayString lines = wxSplit(stavikLogo, '\n', '\0');
    // A line end, the rule, three drawing lines, the rule, two line ends.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_TRUE(lines[0].IsEmpty());
    EXPECT_EQ(lines[1], lines[5]);
    EXPECT_TRUE(lines[1].StartsWith(" _"));
    for (int i = 2; i <= 4; ++i) {
        EXPECT_TRUE(lines[i].StartsWith("  ")) << lines[i];
        // Trim shortens the line in place and from the right only. Blanks at the end do not count
        // towards the width, but the indent does.
        EXPECT_LE(lines[i].Trim().length(), lines[1].length()) << lines[i];
    }
    EXPECT_TRUE(stavikLogo.EndsWith("\n\n"));
}

TEST(CommandLine, UsageNamesTheModelsOfTheirList) {
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    const wxString usage = parser.GetUsageString();
    // Written out by hand, so a change of wording or order in the catalogue shows up here. The
    // spreading fragment ends at gamma although rho8 and conefall are accepted too; which words
    // belong in this list is checked in UsageAndHelpTellTheCatalogue.
    for (const char* line : {"Spreading algorithm: holmgren, d8, dinf, fairfield, quinn, freeman, gamma",
                             "Friction algorithm: reach-angle, variable-reach-angle, perla",
                             "Persistence algorithm: weights, memory",
                             "Persistence - weights options: default, gamma, cosine, null"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(usage.Find(line), wxNOT_FOUND) << usage;
    }
}

// Every number of every model, given just outside its range: refused by the command line itself
// (exit code 2), with the option as it was typed and its range, before anything is made.
TEST(CommandLine, NumbersOutsideTheirRangeAreRefusedWithTheirOption) {
    // A value inside a range.
    auto inside = [](const stkRange& range) {
        // An end that is not finite means that the range is open on that side. From 1 to 100 this
        // gives 50.5; with only a lower end of 0 it gives 1. The result is passed on without
        // rounding, so a whole-number option with two finite ends needs a whole midpoint.
        const bool low = std::isfinite(range.low.value);
        const bool high = std::isfinite(range.high.value);
        if (low && high) return (range.low.value + range.high.value) / 2.0;
        return low ? range.low.value + 1.0 : 1.0;
    };
    size_t casesNb = 0;
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkModelInfo* model : GetModels(kind)) {
            std::vector<std::string> words = CompleteRun({"--" + std::string(GetModelKind(kind).commandLineName), model->word});
            std::vector<const stkModelOption*> numbers;
            for (size_t i = 0; i < model->optionsNb; ++i) numbers.push_back(&GetOption(model->options[i]));
            // The velocity limit is an option beside the friction models, accepted with
            // reach-angle and perla alike, so it is added here to be tested with each of them.
            if (kind == stkModelKind::Friction) numbers.push_back(&GetOption(stkOptionId::MaxVelocity));
            for (const stkModelOption* option : numbers) {
                // A path has no range to test, but its model cannot run without it. The test
                // creates no such file: the name is enough for the command line to be read as a
                // run.
                if (option->kind == stkOptionKind::Path) words.insert(words.end(), {"--reach-angles", "angles.tif"});
                if (option->kind != stkOptionKind::Number && option->kind != stkOptionKind::WholeNumber) continue;
                words.insert(words.end(), {"--" + std::string(option->commandLineName),
                                           FormatDouble(inside(option->range)).ToStdString()});
            }
            {
                SCOPED_TRACE(model->word);
                stktest::LogCapture log;
                // The line has to be valid before a bad value is added. Only then can the refusals
                // below be put down to that one value.
                EXPECT_EQ(Parse(words).action, stkCommandLineAction::Run) << log.Dump();
            }
            for (const stkModelOption* option : numbers) {
                if (option->kind != stkOptionKind::Number && option->kind != stkOptionKind::WholeNumber) continue;
                const stkRange& range = option->range;
                // The step leaves the range but keeps the type right: a whole number moves by 1,
                // since half a step would be refused for not being whole. An included end is
                // passed by one step and an excluded end is itself the refused value. So 1 to 100
                // gives 0.5 and 100.5, while above 0 and below 90 gives 0 and 90.
                const double step = option->kind == stkOptionKind::WholeNumber ? 1.0 : 0.5;
                std::vector<std::string> refused;
                // Comparisons with nan are false, so a check that asks whether a value lies below
                // the low end or above the high end would let it through.
                if (option->kind == stkOptionKind::Number) refused.push_back("nan");
                if (std::isfinite(range.low.value)) {
                    refused.push_back(FormatDouble(range.low.included ? range.low.value - step : range.low.value)
                                          .ToStdString());
                }
                if (std::isfinite(range.high.value)) {
                    refused.push_back(FormatDouble(range.high.included ? range.high.value + step : range.high.value)
                                          .ToStdString());
                }
                for (const std::string& value : refused) {
                    const std::string typed = "--" + std::string(option->commandLineName) + " " + value;
                    SCOPED_TRACE(std::string(model->word) + " " + typed);
                    std::vector<std::string> bad = words;
                    // Added after the valid value of the same option, which it replaces.
                    bad.insert(bad.end(), {"--" + std::string(option->commandLineName), value});
                    stktest::LogCapture log;
                    EXPECT_EQ(Parse(bad).action, stkCommandLineAction::Error);
                    const std::vector<std::string> errors = log.Texts(wxLOG_Error);
                    // Stops on any other count, because the lines below read errors[0]. One error
                    // also means that a refused number brings no further complaints with it.
                    ASSERT_EQ(errors.size(), 1u) << log.Dump();
                    EXPECT_NE(errors[0].find("(" + typed + ")."), std::string::npos) << errors[0];
                    // For nan the test fixes the option and the typed value but not the wording of
                    // the range.
                    if (value != "nan") {
                        EXPECT_NE(errors[0].find(DescribeRangeWithUnit(*option).ToStdString()), std::string::npos)
                            << errors[0];
                    }
                    ++casesNb;
                }
            }
        }
    }
    // Guards against passing with nothing tested: an empty catalogue or one without ranges would
    // skip the loops without any failure.
    EXPECT_GT(casesNb, 20u);
}

// The worked-out texts, and a value that a parameter file gives, named by its key.
TEST(CommandLine, RefusedNumbersReadAsTheirOptionSays) {
    // The wording follows the ends of the range: "from 1 to 100" when both are included, "above 0
    // and below 90" when neither is, "at least 90 and below 315" when just the lower one is. Each
    // message closes with the option and the value as typed.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--reach-angle", "90"}, "The reach angle must be above 0 and below 90 degrees (--reach-angle 90)."},
        {{"--spreading-algo", "holmgren", "--holmgren-x", "0.5"},
         "Holmgren's exponent must be from 1 to 100 (--holmgren-x 0.5)."},
        {{"--max-velocity", "-5"}, "The velocity limit must be above 0 m/s (--max-velocity -5)."},
        {{"--persistence-algo", "memory", "--memory-length", "5", "--memory-opening", "400"},
         "The memory opening must be at least 90 and below 315 degrees (--memory-opening 400)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        stktest::LogCapture log;
        EXPECT_EQ(Parse(CompleteRun(c.first)).action, stkCommandLineAction::Error);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{c.second});
    }
    // Without the option, no limit; in a parameter file, 0 means none too and -5 is refused there.
    stktest::LogCapture log;
    EXPECT_EQ(Parse(CompleteRun()).run.parameters.frictionParameters.maxVelocity, 0.0);
    stktest::TempDir dir;
    stkParameters p;
    p.runName = "study";
    p.spreadingParameters.algorithm = "d8";
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 20;
    // Saving does not check the range, so the file can carry a value that must be refused when it
    // is read for a run.
    p.frictionParameters.maxVelocity = -5;
    ASSERT_TRUE(p.SaveToFile(dir.File("study.ini")));
    EXPECT_EQ(Parse(CompleteRun({"--parameters", dir.File("study.ini")})).action, stkCommandLineAction::Error);
    // No option was typed for this value, so the message names the key and the file in place of
    // the option. It also allows 0 for no limit, which is valid in a file but not with
    // --max-velocity.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The velocity limit must be above 0 m/s, or 0 for none (-5 in "
                                                               "/Friction/limit of " + dir.File("study.ini") + ")."});
    log.Clear();
    // The same file now runs, because the option replaces the value before the ranges are checked.
    // Checking the file on its own first would refuse a value that is not used.
    EXPECT_EQ(Parse(CompleteRun({"--parameters", dir.File("study.ini"), "--max-velocity", "30"})).action,
              stkCommandLineAction::Run)
        << log.Dump();
}

// The rows come in the order users know from earlier versions, whatever builds them.
TEST(CommandLine, OptionsKeepTheirOrder) {
    std::vector<std::string> names;
    // The table carries no count; an entry of kind wxCMD_LINE_NONE ends it, and reading past that
    // entry would leave the array.
    for (const wxCmdLineEntryDesc* entry = GetCommandLineDesc(); entry->kind != wxCMD_LINE_NONE; ++entry) {
        names.push_back(entry->longName);
    }
    // A new option has to be added here at its place in the table. --help and --verbose are
    // accepted too but are not rows of this table.
    const std::vector<std::string> expected = {
        "version",       "parameters",     "run-name",       "dem",           "sources",
        "sources-val",   "use-source-value", "spreading-algo", "holmgren-x",  "holmgren-dh",
        "gamma-x",       "gamma-threshold", "friction-algo", "reach-angle",   "reach-angles",
        "perla-mu",      "perla-md",       "max-velocity",   "persistence-algo", "weights",
        "memory-length", "memory-opening", "output-path",    "output",        "threads-nb",
        "log-level",     "quiet",          "chunks-nb",      "chunk",         "precision",
        "avoid-straight-patterns", "enable-nodata", "disable-sparse", "disable-compress"};
    EXPECT_EQ(names, expected);
}

// Every model and option of the catalogue reaches the usage, the help and the required values
// from the catalogue alone: its word, its range in words and its unit, its default.
TEST(CommandLine, UsageAndHelpTellTheCatalogue) {
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    const wxString usage = parser.GetUsageString();
    const wxString help = GetHelpText(parser);
    // The help's text as one line, for the phrases that its wrapping may break.
    wxString flat = help;
    // One pass takes one space after each line break, so it repeats until none is left: an indent
    // of four needs four passes. Turning the breaks into spaces afterwards rejoins a phrase that
    // was wrapped in the middle.
    while (flat.Replace("\n ", "\n") > 0) {
    }
    flat.Replace("\n", " ");
    for (stkModelKind kind : GetModelKinds()) {
        const stkModelKindInfo& info = GetModelKind(kind);
        SCOPED_TRACE(info.commandLineName);
        EXPECT_NE(help.Find(wxString::Format("%s (--%s):\n", info.helpHeading, info.commandLineName)), wxNOT_FOUND);
        // The usage lists the words of the listed models only.
        wxString words;
        for (const wxCmdLineEntryDesc* entry = GetCommandLineDesc(); entry->kind != wxCMD_LINE_NONE; ++entry) {
            if (wxString(entry->longName) == info.commandLineName) words = entry->description;
        }
        // On success the second argument receives what follows the prefix, so from here on words
        // holds just the list of names. If the table has no row for this kind, words is empty and
        // the test stops here.
        ASSERT_TRUE(words.StartsWith(info.commandLineText, &words)) << words;
        const wxArrayString listed = wxSplit(words, ',', '\0');
        for (const stkModelInfo* model : GetModels(kind)) {
            SCOPED_TRACE(model->word);
            EXPECT_NE(help.Find("\n  " + wxString(model->word) + "  "), wxNOT_FOUND) << help;
            bool inUsage = false;
            // Whole names are compared after trimming the blanks around the commas. A plain search
            // would find reach-angle inside variable-reach-angle.
            for (const wxString& word : listed) inUsage = inUsage || word.Strip(wxString::both) == model->word;
            EXPECT_EQ(inUsage, model->listed) << words;
        }
    }
    for (const stkModelOption* option : GetOptions()) {
        SCOPED_TRACE(option->commandLineName);
        const wxString name = wxString("--") + option->commandLineName;
        // Numbers are shown as <str> as well: the framework hands them over as text and the reader
        // converts them, which is how a decimal comma can be accepted.
        EXPECT_NE(usage.Find(name + "=<str>"), wxNOT_FOUND);
        // The space after the name keeps --reach-angle from being found in --reach-angles.
        EXPECT_NE(help.Find(name + " "), wxNOT_FOUND);
        if (option->kind == stkOptionKind::Number || option->kind == stkOptionKind::WholeNumber) {
            const wxString range = DescribeRangeWithUnit(*option);
            EXPECT_NE(usage.Find(wxString(option->commandLineText) + " (" + range + ")"), wxNOT_FOUND) << usage;
            // In the help the range is followed by a comma and then by "required" or the default,
            // as in "(1 to 100, required)". The search uses the text without line breaks because
            // the phrase may be wrapped.
            EXPECT_NE(flat.Find("(" + range + ", "), wxNOT_FOUND) << help;
        }
    }
    // The outputs, from the output table.
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        SCOPED_TRACE(output.helpText);
        EXPECT_NE(usage.Find(wxString::Format("[%d] %s", output.commandLineNumber, output.helpText)), wxNOT_FOUND);
        EXPECT_NE(help.Find(wxString::Format("  %d  %s", output.commandLineNumber, output.helpText)), wxNOT_FOUND);
        // The name of the output file must end its line, so the search includes the line break;
        // text after the extension would fail.
        EXPECT_NE(help.Find(wxString("<run-name>") + output.fileSuffix + output.extension + "\n"), wxNOT_FOUND);
    }
    // No line of the help runs past 100 characters.
    for (const wxString& line : wxSplit(help.Mid(usage.length()), '\n', '\0')) EXPECT_LE(line.length(), 100u) << line;
}

// A model's option without a default is asked for by name when its model is chosen.
TEST(CommandLine, EveryRequiredOptionIsNamedWhenMissing) {
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkModelInfo* model : GetModels(kind)) {
            for (size_t i = 0; i < model->optionsNb; ++i) {
                const stkModelOption& option = GetOption(model->options[i]);
                if (!option.required) continue;
                SCOPED_TRACE(std::string(model->word) + " " + option.commandLineName);
                std::vector<std::string> words;
                const std::vector<std::string> run =
                    CompleteRun({"--" + std::string(GetModelKind(kind).commandLineName), model->word});
                // Removes every occurrence of the option together with its value. This matters for
                // --reach-angle, which CompleteRun already gives: without it the reach-angle model
                // would never be short of its angle.
                for (size_t w = 0; w < run.size(); w += 2) {
                    if (run[w] == "--" + std::string(option.commandLineName)) continue;
                    words.insert(words.end(), {run[w], run[w + 1]});
                }
                stktest::LogCapture log;
                EXPECT_EQ(Parse(words).action, stkCommandLineAction::Error);
                const wxString message = wxString::Format("--%s is required with --%s %s.", option.commandLineName,
                                                          GetModelKind(kind).commandLineName, model->word);
                // Looks for the one message among the others, because a model with two required
                // options, such as perla, lacks both here and reports both.
                EXPECT_TRUE(log.Has(wxLOG_Error, message.ToStdString())) << log.Dump();
            }
        }
    }
}
