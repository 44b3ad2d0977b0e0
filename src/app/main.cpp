// Entry point of the stavik command and of its window program. One command, two modes: a command
// line that describes a run computes it without any window (and without a display); a command
// line without run options opens the desktop program. Help and malformed command lines are
// answered on the console before any window library is started.
//
// The same entry point builds two executables. `stavik` links wx base only: it answers the
// console and runs batches, and for the window it replaces itself with the window program beside
// it, so that a batch never loads the window library. The window program (built with
// STK_WITH_WINDOW) opens the window itself; given run options, it runs them as stavik does.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <langinfo.h>

#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkHelpers.h"
#include "base/stkLog.h"
#include "stkBatchRun.h"
#include "stkCommandLine.h"
#include "stkConsole.h"
#include "stkConsoleLog.h"
#ifdef STK_WITH_WINDOW
#include "stavikApp.h"
#elif defined(STK_WINDOW_PROGRAM)
#include "stkWindowProgram.h"
#endif

namespace {

const int kOpenWindow = -1;

// The locale of the environment, except that under the C locale (LC_ALL=C, common in scripts and
// on clusters) characters are UTF-8: the C locale knows ASCII only, and the framework would turn
// every other character of a file name or a message into mojibake or question marks.
void UseTheEnvironmentLocale() {
    std::setlocale(LC_ALL, "");
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

void Print(std::FILE* stream, const wxString& text) {
    std::fputs(text.utf8_str(), stream);
    std::fflush(stream);
}

// Everything that needs no window: usage, version, a run. Returns the exit code, or kOpenWindow.
int RunWithoutWindow(int argc, char** argv) {
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "Failed to initialise wxWidgets.\n");
        return 1;
    }
    // Messages of a run without the window go to the console (and to the run log). A progress
    // line is drawn in place only on a terminal.
    stkConsole console(stdout, stderr, stkConsole::IsTerminal(stdout));
    delete wxLog::SetActiveTarget(new stkConsoleLog(console));
    // The target that writes to the console goes before it.
    struct TargetRemoval {
        ~TargetRemoval() { delete wxLog::SetActiveTarget(nullptr); }
    } targetRemoval;

    std::vector<wxString> arguments;
    if (!DecodeArguments(argc, argv, arguments)) {
        wxLog::FlushActive();
        Print(stderr, _("Run \"stavik --help\" to see every option.") + "\n");
        return BatchUsageError;
    }
    wxCmdLineParser parser;
    DescribeCommandLine(parser);
    wxString report;
    const int parsed = ParseArguments(parser, arguments, report);
    if (parsed == -1) {
        Print(stdout, GetHelpText(parser));
        return 0;
    }
    if (parsed != 0) {
        Print(stderr, DescribeParseError(report));
        return BatchUsageError;
    }

    stkCommandLineRun run;
    run.commandLine = QuoteCommandLine(arguments);
    switch (ReadCommandLine(parser, run)) {
        case stkCommandLineAction::ShowVersion:
            Print(stdout, wxString::Format("Stavik %s\n", GetVersion()));
            return 0;
        case stkCommandLineAction::Error:
            wxLog::FlushActive();
            Print(stderr, _("Run \"stavik --help\" to see every option.") + "\n");
            return BatchUsageError;
        case stkCommandLineAction::Run: {
            const int code = RunFromCommandLine(run, console);
            // The run log goes with the run, and the log targets before the console they write to.
            stkLog::DeleteInstance();
            return code;
        }
        case stkCommandLineAction::OpenWindow:
        default:
            return kOpenWindow;
    }
}

}  // namespace

int main(int argc, char** argv) {
    UseTheEnvironmentLocale();
    // Before anything else: a Ctrl-C in the first moments of a run must cancel it, not end the
    // process half-way.
    InstallBatchSignalHandlers();
    const int code = RunWithoutWindow(argc, argv);
    if (code != kOpenWindow) return code;
#ifdef STK_WITH_WINDOW
    // The window ends on these signals as on its close box, once the run under way is cancelled.
    InstallHangUpHandler();
    return RunDesktop(argc, argv);
#elif defined(STK_WINDOW_PROGRAM)
    RestoreDefaultSignalHandlers();
    return StartWindowProgram(STK_WINDOW_PROGRAM, argv);
#else
    RestoreDefaultSignalHandlers();
    std::printf("Stavik %s was built without its window (STK_BUILD_GUI=OFF): describe a run on the command line "
                "(see --help).\n",
                static_cast<const char*>(GetVersion().utf8_str()));
    return BatchUsageError;
#endif
}
