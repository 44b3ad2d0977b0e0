#ifndef STK_WINDOW_PROGRAM_H
#define STK_WINDOW_PROGRAM_H

// The window of the desktop program lives in an executable of its own, beside stavik, so that a
// run described on the command line never loads the window library (a tenth of a second and
// some 15 MiB per process, multiplied by every job of a cluster).

// Replaces this process by the executable `name` of the folder that holds the running executable,
// with the same arguments (argv ends with a null pointer). The folder is that of the executable
// itself, symbolic links resolved, never one found through PATH or the arguments. Returns only
// when the window program cannot be started: it then says why on the error stream, and the
// return value is the exit code to end with.
int StartWindowProgram(const char* name, char** argv);

#endif
