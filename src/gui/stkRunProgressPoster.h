#ifndef STK_RUN_PROGRESS_POSTER_H
#define STK_RUN_PROGRESS_POSTER_H

#include "run/stkRunProgressLog.h"

class wxEvtHandler;

// Turns a run's progress into stkEVT_RUN_PROGRESS events queued to a window: before each tile,
// the tile's number as a percentage of all the DEM's tiles, truncated, and only when the
// percentage grows (a chunk does not start at 0). Each event carries the run id. The run log
// tells the phases of the run as a batch run's log does (stkRunProgressLog). Lives on the run
// thread with its run.
class stkRunProgressPoster : public stkRunProgressLog {
  public:
    // The target is borrowed; it must accept queued events until the run ends.
    explicit stkRunProgressPoster(wxEvtHandler* target, int runId = -1, Clock clock = &SteadySeconds);

    void TileStarted(int number, int tilesNb) override;

  private:
    wxEvtHandler* m_target;  // borrowed
    int m_runId;
    int m_lastPosted;        // the last percentage posted
};

#endif
