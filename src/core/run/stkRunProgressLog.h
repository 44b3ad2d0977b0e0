#ifndef STK_RUN_PROGRESS_LOG_H
#define STK_RUN_PROGRESS_LOG_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include <wx/string.h>

#include "run/stkRunProgress.h"

// The progress of a run as its run log tells it, the same for a batch run and a run of the window.
//
// A run goes through phases: steps (counting the source cells, regridding an input, writing the
// last propagations into the results, writing each final file) and the propagations. When a phase
// ends, a message says how it went ("Propagations: 5000 of 5000 in 16 s (312/s).", "Writing
// valley_velocity.tif (Velocity): done in 1.2 s."): logged on the thread that ended it, it takes
// its place among the run's other messages, in the run log too. Each tile is logged as a verbose
// message. A subclass shows the phase under way as it likes (PhaseLine).
class stkRunProgressLog : public stkRunProgress {
  public:
    // Seconds on a steady clock; a test gives its own.
    using Clock = std::function<double()>;
    static double SteadySeconds();

    explicit stkRunProgressLog(Clock clock = &SteadySeconds);

    // Told by the run (stkRunProgress).
    bool CountsPropagations() const override { return true; }
    void ChunkStarted(int first, int last, int tilesNb) override;
    void TileStarted(int number, int tilesNb) override;
    void TileEmpty() override;
    void TileSourcesFound(int areasNb) override;
    void StepStarted(const wxString& description) override;
    void FileProgress(double done) override;
    void PropagationsCounted(uint64_t total) override;
    void PropagationsFinished(uint64_t count) override;
    void RunEnded() override;

    // "0.4 s", "12 s", "3 min 05 s", "2 h 07 min".
    static wxString FormatDuration(double seconds);

  protected:
    enum class Phase { None, Step, Propagations };

    // The line of the phase under way ("Propagations: 1200 of 5000 (24%), 310/s, about 12 s left,
    // tile 3/16", "Writing valley_velocity.tif (Velocity): 45%"); empty between phases. Lock held.
    wxString PhaseLine(double now) const;

    const Clock m_clock;
    mutable std::mutex m_lock;  // guards everything below but m_done
    Phase m_phase;
    double m_phaseStart;

  private:
    // The message that ends the phase under way. Lock held.
    wxString PhaseSummary(double now) const;
    // Ends the phase under way, and gives the message that says how it went (empty when no
    // phase was under way). Lock held.
    wxString EndPhase(double now);
    // Ends the phase under way and starts the next one; gives the message of the one ended. Lock
    // held.
    wxString StartPhase(Phase phase, const wxString& description, double now);

    wxString m_description;  // of the step under way
    double m_share;          // of the step under way, from 0 to 1; below 0 while unknown
    uint64_t m_total;
    int m_tile;  // 1-based; 0 before the first tile
    int m_tilesNb;
    std::atomic<uint64_t> m_done;  // propagations finished
};

#endif
