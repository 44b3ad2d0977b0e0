// Entry point of the stavik executable. One executable, two modes: a command line that describes
// a run computes it without any window (and without a display); a command line without run
// options opens the desktop program. Help and malformed command lines are answered on the
// console before any window library is started.

#include <clocale>
#include <cstdio>

#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/log.h>

#include "base/stkHelpers.h"
#include "stkBatchRun.h"
#include "stkCommandLine.h"
#ifdef STK_WITH_WINDOW
#include "stavikApp.h"
#endif

namespace {

const int kOpenWindow = -1;

// Everything that needs no window: usage, version, a run. Returns the exit code, or kOpenWindow.
int RunWithoutWindow(int argc, char** argv) {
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
            return kOpenWindow;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a Ctrl-C in the first moments of a run must cancel it, not end the
    // process half-way.
    InstallBatchSignalHandlers();
    const int code = RunWithoutWindow(argc, argv);
    if (code != kOpenWindow) return code;
    // The window closes the program its own way.
    RestoreDefaultSignalHandlers();
#ifdef STK_WITH_WINDOW
    return RunDesktop(argc, argv);
#else
    std::printf("Stavik %s was built without its window (STK_BUILD_GUI=OFF): describe a run on the command line "
                "(see --help).\n",
                static_cast<const char*>(GetVersion().utf8_str()));
    return BatchUsageError;
#endif
}
