#ifndef STK_RUN_PROGRESS_POSTER_H
#define STK_RUN_PROGRESS_POSTER_H

#include <atomic>
#include <cstdint>

#include "run/stkRunProgressLog.h"

class wxEvtHandler;

// Turns a run's progress into stkEVT_RUN_PROGRESS events queued to a window: the share of the
// run's propagations finished, as a truncated percentage, posted only when it grows. A run makes
// the propagations of a whole row of tiles after it has started each tile of the row, so the
// tiles started tell little of the work done; the tiles' share is posted only while the
// propagations are not counted yet. Each event carries the run id. The run log tells the phases
// of the run as a batch run's log does (stkRunProgressLog). Lives on the run thread with its run;
// PropagationsFinished is called on the workers.
class stkRunProgressPoster : public stkRunProgressLog {
  public:
    // The target is borrowed; it must accept queued events until the run ends.
    explicit stkRunProgressPoster(wxEvtHandler* target, int runId = -1, Clock clock = &SteadySeconds);

    void TileStarted(int number, int tilesNb) override;
    void PropagationsCounted(uint64_t total) override;
    void PropagationsFinished(uint64_t count) override;

  private:
    // Posts the percentage if it is above the last one posted; any thread, one post per value.
    void Post(int percent);

    wxEvtHandler* m_target;  // borrowed
    int m_runId;
    std::atomic<uint64_t> m_total;  // the propagations the run makes; 0 until counted
    std::atomic<int> m_lastPosted;  // the last percentage posted
};

#endif
