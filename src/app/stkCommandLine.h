#ifndef STK_COMMAND_LINE_H
#define STK_COMMAND_LINE_H

#include <wx/cmdline.h>
#include <wx/string.h>

#include "base/stkParameters.h"

// The options of the command line, in the order of the usage text.
extern const wxCmdLineEntryDesc stavikCmdLineDesc[];
// The product name drawn in text characters, shown above the usage.
extern const wxString stavikLogo;

// Describes the command line to a parser: the help and verbose switches, the option table, the
// logo, and "-" as the only switch character.
void DescribeCommandLine(wxCmdLineParser& parser);

// A run described on the command line: its parameter set and the preferences that apply to
// that run only (unset ones keep the stored preference).
struct stkCommandLineRun {
    stkParameters parameters;
    long threadsNb = 0;  // 0: the stored preference
    long logLevel = 0;   // 0: the stored preference
    bool enableNodata = false;
    bool disableSparse = false;
    bool disableCompress = false;
};

// What a parsed command line asks for.
enum class stkCommandLineAction {
    OpenWindow,  // no run option: the desktop window
    ShowVersion,
    Run,    // a run without the window
    Error,  // a value could not be read: the reason is logged
};

// Reads the options of a parsed command line. A run needs at least a DEM; the parameter set is
// not checked here (stkParameters::IsOk does it). Malformed values are logged as errors.
stkCommandLineAction ReadCommandLine(const wxCmdLineParser& parser, stkCommandLineRun& run);

#endif
