#ifndef STK_COMMAND_LINE_H
#define STK_COMMAND_LINE_H

#include <vector>

#include <wx/cmdline.h>
#include <wx/string.h>

#include "params/stkParameters.h"
#include "params/stkRunCommandLine.h"

// The options of the command line, in the order of the usage text, ended by an empty row: the
// options of the models and their descriptions come from the model catalogue, the outputs' from
// the output table. Built on first use; lives as long as the process.
const wxCmdLineEntryDesc* GetCommandLineDesc();
// The product name drawn in text characters, shown above the usage.
extern const wxString stavikLogo;

// Describes the command line to a parser: the help and verbose switches, the option table, the
// logo, and "-" as the only switch character.
void DescribeCommandLine(wxCmdLineParser& parser);

// The arguments of the process, the program first, each read as UTF-8 whatever the locale says
// (the framework would read them in the locale's encoding, and under LC_ALL=C turn every other
// character into mojibake); an argument that is not UTF-8 is read in the locale's encoding, or else
// as Latin-1. False, with the argument named, when an argument is written as UTF-8 but encodes no
// Unicode character (a code point beyond U+10FFFF, a surrogate): no text can hold it.
bool DecodeArguments(int argc, char** argv, std::vector<wxString>& arguments);

// Parses the arguments (the program first) with the described parser, as Parse(false) does, but
// keeps the parser's own report of a malformed command line in `report` instead of printing it.
// -1 for a help request, 0 when the command line was read, a positive number when it is malformed.
int ParseArguments(wxCmdLineParser& parser, const std::vector<wxString>& arguments, wxString& report);

// The full help: the usage (logo, usage line, option table) and, after it, every model and its
// options with their units, ranges and defaults, the outputs, the exit codes and two examples.
wxString GetHelpText(wxCmdLineParser& parser);

// What a malformed command line is told, a few lines: the parser's report, the option that a
// mistyped name most likely meant, and where to find the options.
wxString DescribeParseError(const wxString& report);

// A run described on the command line: its parameter set (with the settings that change the
// results that the command line or the parameter file fix: --precision, --avoid-straight-patterns,
// --enable-nodata) and the preferences that apply to that run only (unset ones keep the stored
// preference).
struct stkCommandLineRun {
    stkParameters parameters;
    long threadsNb = 0;  // 0: the stored preference
    long logLevel = 0;   // 0: the stored preference
    bool disableSparse = false;
    bool disableCompress = false;
    bool quiet = false;     // the console shows errors only
    wxString commandLine;   // the command as it was given, for the run log; empty when unknown
};

// What a parsed command line asks for.
enum class stkCommandLineAction {
    OpenWindow,  // no run option: the desktop window
    ShowVersion,
    Run,    // a run without the window
    Error,  // the command line (or its parameter file) cannot be read as a run: the reason is logged
};

// Reads the options of a parsed command line into a run. With --parameters, the parameter file
// is read first (its relative paths taken from its own folder) and the options given beside it
// override its values. Every value that a run needs must then be there: the inputs, the output
// folder and outputs, the three models by words the engine accepts, and the options of the chosen
// models without a default; what is missing is named by its option ("--sources is required.").
// The numbers of the chosen models must lie in their ranges (params/stkOptionChecks.h), a
// refusal naming the option as it was typed; the rest is checked by stkParameters::IsOk. The
// paths end up absolute.
stkCommandLineAction ReadCommandLine(const wxCmdLineParser& parser, stkCommandLineRun& run);

#endif
