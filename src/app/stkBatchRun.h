#ifndef STK_BATCH_RUN_H
#define STK_BATCH_RUN_H

#include "stkCommandLine.h"

// Exit codes of a run without the window.
enum stkBatchExitCode {
    BatchCompleted = 0,
    BatchFailed = 1,         // a check or a step of the run failed
    BatchUsageError = 2,     // the command line could not be read
    BatchInterrupted = 130,  // cancelled by Ctrl-C or a termination request
};

#include <functional>

class stkConsole;

// Runs a parameter set described on the command line, with no display and no window library: the
// user preferences are read from the preferences file, the preference options of the command line
// apply to this run only (nothing is written back), the parameter set is checked with its file
// checks (which claim the run folder), and Ctrl-C or SIGTERM cancel the run as the window's cancel
// would: one received before the checks ends the program with nothing written, one received
// during the run cancels it, one received after it says that it came too late. The run itself works
// on a thread of its own while the calling thread, the program's main thread (the one that
// delivers logged messages), shows its messages and progress on the console. The handlers must be
// installed (InstallBatchSignalHandlers). Returns the process exit code.
int RunFromCommandLine(const stkCommandLineRun& run, stkConsole& console);

// Counts Ctrl-C and SIGTERM from now on, in place of ending the process; the count starts at 0.
// Called first thing in main, so that a signal in the first moments of the process, or during its
// exit, never ends it half-way. Main thread.
void InstallBatchSignalHandlers();
// Counts the hang-up of the terminal or the session (SIGHUP) as well, unless it is ignored (as
// nohup has it): the window program ends on it as on SIGTERM. Main thread.
void InstallHangUpHandler();
// Gives Ctrl-C and SIGTERM their default action back.
void RestoreDefaultSignalHandlers();
// The signals received since the handlers were installed. Any thread.
int GetBatchSignalsNb();
// The first of them (SIGINT, SIGTERM or SIGHUP); 0 before any. Any thread.
int GetFirstSignal();

// Tests only: a function called at each stage of RunFromCommandLine, on its thread, so that a test
// can send a signal at a moment it chooses. Null (the default) does nothing.
enum class stkBatchStage {
    Starting,  // nothing read nor written yet
    Checked,   // the parameter set passed its checks and holds its run folder
    Ran,       // the run has ended; the exit code is not yet given
};
void SetBatchStageHookForTests(std::function<void(stkBatchStage)> hook);

#endif
