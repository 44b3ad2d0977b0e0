#ifndef STK_CONSOLE_PROGRESS_H
#define STK_CONSOLE_PROGRESS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include <wx/string.h>

#include "base/stkRunProgress.h"

class stkConsole;

// The progress of a batch run on its console. The run tells it (on its threads) and the program's
// main thread shows it, a few times a second (Update): the run never waits for the console.
//
// A run goes through phases: steps (counting the source cells, regridding an input, writing the
// last propagations into the results, writing each final file) and the propagations. While a
// phase lasts, its line says how far it has come: "Propagations: 1200 of 5000 (24%), 310/s, about
// 12 s left, tile 3/16", "Writing valley_velocity.tif (Velocity): 45%". On a terminal that line is
// redrawn in place, four times a second at most; elsewhere it is written as a plain line every
// kPlainLineSeconds while the phase lasts. When a phase ends, a message says how it went
// ("Propagations: 5000 of 5000 in 16 s (312/s).", "Writing valley_velocity.tif (Velocity): done in
// 1.2 s."): logged on the thread that ended it, it takes its place among the run's other messages,
// in the run log too. Each tile is logged as a verbose message.
class stkConsoleProgress : public stkRunProgress {
  public:
    // Seconds on a steady clock; a test gives its own.
    using Clock = std::function<double()>;
    static double SteadySeconds();

    // The console is borrowed and must outlive this object.
    explicit stkConsoleProgress(stkConsole& console, Clock clock = &SteadySeconds);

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

    // Writes the lines that are due and draws the progress line. The program's main thread.
    void Update();
    // Ends the phase under way, if the run did not, and erases the progress line. The program's
    // main thread, once the run has ended.
    void Finish();

    // Between two plain progress lines of one phase, when the console is not a terminal.
    static constexpr double kPlainLineSeconds = 5.0;
    // Between two drawings of the progress line on a terminal.
    static constexpr double kRedrawSeconds = 0.25;

    // "0.4 s", "12 s", "3 min 05 s", "2 h 07 min".
    static wxString FormatDuration(double seconds);

  private:
    enum class Phase { None, Step, Propagations };

    // The line of the phase under way, and the message that ends it. Lock held.
    wxString PhaseLine(double now) const;
    wxString PhaseSummary(double now) const;
    // Ends the phase under way, and gives the message that says how it went (empty when no
    // phase was under way). Lock held.
    wxString EndPhase(double now);
    // Ends the phase under way and starts the next one; gives the message of the one ended. Lock
    // held.
    wxString StartPhase(Phase phase, const wxString& description, double now);

    stkConsole& m_console;
    const Clock m_clock;
    std::mutex m_lock;  // guards everything below but m_done
    Phase m_phase;
    wxString m_description;  // of the step under way
    double m_phaseStart;
    double m_share;  // of the step under way, from 0 to 1; below 0 while unknown
    uint64_t m_total;
    int m_tile;  // 1-based; 0 before the first tile
    int m_tilesNb;
    double m_lastPlainLine;
    double m_lastDrawing;
    std::atomic<uint64_t> m_done;  // propagations finished
};

#endif
