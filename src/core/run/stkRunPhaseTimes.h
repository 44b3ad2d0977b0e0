#ifndef STK_RUN_PHASE_TIMES_H
#define STK_RUN_PHASE_TIMES_H

#include <chrono>

// Seconds spent in each phase of one run, so that its serial share shows without a profiler.
// A phase the run did not reach stays 0.
struct stkRunPhaseTimes {
    double inputs = 0.0;       // run log, input datasets, spreading algorithm, temporary outputs
    double propagation = 0.0;  // the run loop, until the last worker has ended
    double finalExport = 0.0;  // the propagations still held, into the temporary rasters
    double finalCopies = 0.0;  // the final files

    // Seconds since start, on the clock the phases are measured with.
    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

#endif
