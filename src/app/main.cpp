// Entry point of the stavik executable. A command line that describes a run computes it without
// any window; otherwise the desktop program starts.

#include <clocale>
#include <cstdio>

#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/log.h>

#include "stkBatchRun.h"
#include "stkCommandLine.h"
#include "base/stkHelpers.h"

int main(int argc, char** argv) {
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "Failed to initialise wxWidgets.\n");
        return 1;
    }
    std::setlocale(LC_ALL, "");
    // Messages of a run without the window go to the console (and to the run log).
    delete wxLog::SetActiveTarget(new wxLogStderr());

    wxCmdLineParser parser(argc, argv);
    DescribeCommandLine(parser);
    const int parsed = parser.Parse(false);
    if (parsed == -1) {
        parser.Usage();
        return 0;
    }
    if (parsed != 0) {
        wxLog::FlushActive();
        parser.Usage();
        return BatchUsageError;
    }

    stkCommandLineRun run;
    switch (ReadCommandLine(parser, run)) {
        case stkCommandLineAction::ShowVersion:
            std::printf("Stavik %s\n", static_cast<const char*>(GetVersion().utf8_str()));
            return 0;
        case stkCommandLineAction::Error:
            wxLog::FlushActive();
            return BatchUsageError;
        case stkCommandLineAction::Run:
            return RunFromCommandLine(run);
        case stkCommandLineAction::OpenWindow:
        default:
            std::printf("Stavik %s: the desktop window is not available yet. Describe a run on the command line "
                        "(see --help).\n",
                        static_cast<const char*>(GetVersion().utf8_str()));
            return 0;
    }
}
