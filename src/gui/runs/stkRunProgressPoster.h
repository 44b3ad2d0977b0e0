#ifndef STK_RUN_PROGRESS_POSTER_H
#define STK_RUN_PROGRESS_POSTER_H

#include "run/stkRunProgressModel.h"

class wxEvtHandler;

// The progress of a window run: the model that the run's panel reads (stkRunProgressModel), and
// stkEVT_RUN_PROGRESS events queued to the window before each tile, with the tiles reached as a
// percentage of all the DEM's tiles, truncated, only when the percentage grows (a chunk does not
// start at 0). Each event carries the run id. The run log tells the phases of the run as a batch
// run's log does. Told by the run on its threads; lives as long as its run thread.
class stkRunProgressPoster : public stkRunProgressModel {
  public:
    // The target is borrowed; it must accept queued events until the run ends.
    explicit stkRunProgressPoster(wxEvtHandler* target, int runId = -1, Clock clock = &SteadySeconds);

    void TileStarted(int number, int tilesNb) override;

  private:
    wxEvtHandler* m_target;  // borrowed
    int m_runId;
    int m_lastPosted;        // the last percentage posted; the run thread
};

#endif
