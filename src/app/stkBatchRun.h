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

// Runs a parameter set described on the command line on the calling thread, with no display and
// no window library: the user preferences are read from the preferences file, the preference
// options of the command line apply to this run only (nothing is written back), the parameter set
// is checked with its file checks (which create the run folder), and Ctrl-C or SIGTERM cancel the
// run as the window's cancel would. Returns the process exit code.
int RunFromCommandLine(const stkCommandLineRun& run);

#endif
