#ifndef STK_RUN_ADMISSION_H
#define STK_RUN_ADMISSION_H

class stkParameters;

// The one way into a run, for the batch run and the window alike. In this order: the inputs'
// coordinate systems, the checks of the parameter set (stkParameters::IsOk, files included),
// then the claim on the run folder (stkRunFolder::Claim), last so that a refused run has created
// nothing. Logs why not and returns false. The claim is held until the run's executor ends, or
// stkRunFolder::Abandon for a run that never starts.
// Any thread; the window thread and the batch run's main thread call it.
bool AdmitRun(const stkParameters& parameters);

#endif
