#ifndef STK_RUN_PROGRESS_MODEL_H
#define STK_RUN_PROGRESS_MODEL_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include <wx/string.h>

#include "run/stkRunProgress.h"

// The progress of a run as the run tells it (stkRunProgress), held for whoever shows it: the
// console of a batch run and the run panels of the window read the same model, and the run log
// says the same of a batch run and of a window run.
//
// A run goes through phases: steps (counting the source cells, regridding an input, writing the
// last propagations into the results, writing each final file) and the propagations. When a phase
// ends, a message says how it went ("Propagations: 5000 of 5000 in 16 s (312/s).", "Writing
// valley_velocity.tif (Velocity): done in 1.2 s."): logged on the thread that ended it, it takes
// its place among the run's other messages, in the run log too. Each tile is logged as a verbose
// message.
//
// The run tells the model on its threads (the workers only add up their propagations); anyone
// takes a snapshot of it (Take) at any time, on any thread.
class stkRunProgressModel : public stkRunProgress {
  public:
    // Seconds on a steady clock; a test gives its own.
    using Clock = std::function<double()>;
    static double SteadySeconds();

    enum class Phase { None, Step, Propagations };

    // What the run has come to, at one moment.
    struct Snapshot {
        double now = 0.0;         // on the model's clock
        Phase phase = Phase::None;
        double phaseStart = 0.0;  // of the phase under way, or of the last one
        wxString step;            // the step under way ("Writing valley_velocity.tif (Velocity)")
        double stepShare = -1.0;  // of the step under way, from 0 to 1; below 0 while unknown
        uint64_t done = 0;        // propagations finished
        uint64_t total = 0;       // propagations the run makes; 0 until counted
        int tile = 0;             // the tile under way, 1-based; 0 before the first
        int tilesNb = 0;          // of the DEM
        int tilePercent = 0;      // the tiles reached, as a percentage of the DEM's, truncated
        double rate = -1.0;         // propagations per second in this phase; below 0 while unknown
        double secondsLeft = -1.0;  // of the propagations, at that rate; below 0 while unknown

        // How far the run has come, 0 to 100: the share of its propagations finished once they
        // are counted, else the share of the tiles reached.
        int GetPercent() const;
    };

    explicit stkRunProgressModel(Clock clock = &SteadySeconds);

    // Any thread.
    Snapshot Take() const;
    // The line of the phase under way ("Propagations: 1200 of 5000 (24%), 310/s, about 12 s left,
    // tile 3/16", "Writing valley_velocity.tif (Velocity): 45%"); empty between phases.
    static wxString DescribeLine(const Snapshot& snapshot);
    // "0.4 s", "12 s", "3 min 05 s", "2 h 07 min".
    static wxString FormatDuration(double seconds);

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

  protected:
    const Clock m_clock;

  private:
    // The message that ends the phase under way. Lock held.
    wxString PhaseSummary(double now) const;
    // Ends the phase under way, and gives the message that says how it went (empty when no
    // phase was under way). Lock held.
    wxString EndPhase(double now);
    // Ends the phase under way and starts the next one; gives the message of the one ended. Lock
    // held.
    wxString StartPhase(Phase phase, const wxString& description, double now);
    // The tile under way (1-based) and the DEM's tiles.
    std::pair<int, int> GetTile() const;

    mutable std::mutex m_lock;  // guards everything below but m_done; a leaf lock
    Phase m_phase;
    double m_phaseStart;
    wxString m_description;  // of the step under way
    double m_share;          // of the step under way, from 0 to 1; below 0 while unknown
    uint64_t m_total;
    int m_tile;  // 1-based; 0 before the first tile
    int m_tilesNb;
    int m_tilePercent;  // only grows
    std::atomic<uint64_t> m_done;  // propagations finished
};

#endif
