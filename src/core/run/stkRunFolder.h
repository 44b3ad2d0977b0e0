#ifndef STK_RUN_FOLDER_H
#define STK_RUN_FOLDER_H

#include <functional>

#include <wx/string.h>

class stkParameters;

// The run folder of a run and the files a run keeps there besides its outputs.
//
// A run claims its folder once its parameter set has passed its checks, and holds the claim until it
// ends: two runs never write into one folder at once. A run that is not split into chunks makes
// its folder exclusively; a folder of that name that exists already is taken over only when it
// holds nothing but what a run that did not complete leaves behind (its log, its parameter file,
// its temporary outputs, its regridded inputs, and the final outputs that a run killed while it
// gave them their names left without its log saying "Calculation over."): the earlier log is kept
// beside the new one under its time, the rest is deleted. Any other content, the final outputs of
// a completed run above all, is never touched and the folder is refused. The runs of a job split
// into chunks share the folder when they compute the same study (the other chunks' parameter files
// hold this chunk's parameters); a chunk is refused when its own final outputs are there, or the
// folder holds a run that is not split into chunks, and takes over what an earlier attempt at that
// chunk left.
//
// Nothing is followed that the run did not make: a run folder that is a symbolic link, or a link
// among the names of the run in it, is refused, and only regular files are deleted.
//
// The claim is a lock on the run log file, held by this process: a run that is killed loses it
// with its process.
class stkRunFolder {
  public:
    // Claims the run folder of the parameter set, creating it (with its parents) when missing.
    // Logs why and returns false when the folder cannot be made or is refused ("The path %s
    // already exists"). Any thread; the window and the batch run call it through the door into a
    // run (AdmitRun, run/stkRunAdmission.h).
    static bool Claim(const stkParameters& parameters);
    // Gives the claim up (the folder and its files stay). Called when the run ends. Nothing
    // happens when the run holds no claim.
    static void Release(const stkParameters& parameters);
    // Gives up the claim of a run that never started, and takes back what the claim made: the
    // run's empty log, the earlier run's log under its own name again, and the run folder when
    // the claim made it and nothing else is in it. (What the claim deleted of an earlier run that
    // did not complete stays deleted.) Nothing happens when the run holds no claim.
    static void Abandon(const stkParameters& parameters);
    // True while this process holds the claim of the parameter set's run.
    static bool IsClaimed(const stkParameters& parameters);

    // "Stavik parameters.ini", or "Stavik parameters-chunk-%d.ini" when the run is split into
    // chunks: every chunk that wrote into the folder keeps its own.
    static wxString GetParameterFileName(int chunksNb, int chunk);

    // Tests only: called between the look at the run folder and its creation, so that a test can
    // make another run win the race. Null (the default) does nothing.
    static void SetRaceHookForTests(std::function<void()> hook);
};

#endif
