/*
 * Keeps the progress of one run as a phase with a start time, turns the end of a phase into a log
 * message and gives a line for the phase under way. Calls that change the phase read the clock,
 * swap the phase under m_lock through StartPhase or EndPhase, and log the returned text after the
 * lock is released. Finished propagations bypass the lock and go into the atomic m_done, which the
 * line and the summary read. Tile calls store a 1-based position that the later tile messages and
 * the line reuse.
 */
#include "run/stkRunProgressLog.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include <wx/intl.h>
#include <wx/log.h>

namespace {

wxString FormatCount(uint64_t count) {
    return wxString::Format("%llu", static_cast<unsigned long long>(count));
}

// With a point as decimal separator whatever the locale: the messages are English.
wxString FormatFixed(double value, int decimals) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// Propagations per second: "312/s", "2.5/s".
wxString FormatRate(double perSecond) {
    return FormatFixed(perSecond, perSecond >= 10.0 ? 0 : 1) + "/s";
}

}  // namespace

double stkRunProgressLog::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

stkRunProgressLog::stkRunProgressLog(Clock clock)
    : m_clock(std::move(clock)),
      m_phase(Phase::None),
      m_phaseStart(0.0),
      m_share(-1.0),
      m_total(0),
      m_tile(0),
      m_tilesNb(0),
      m_done(0) {}

wxString stkRunProgressLog::FormatDuration(double seconds) {
    if (seconds < 10.0) return FormatFixed(seconds, 1) + " s";
    // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads 1 min 00 s, not 60 s.
    const long whole = std::lround(seconds);
    if (whole < 60) return wxString::Format("%ld s", whole);
    if (whole < 3600) return wxString::Format("%ld min %02ld s", whole / 60, whole % 60);
    // 7659 s gives 7659 / 3600 = 2 h and 127 % 60 = 7, so 2 h 07 min; the seconds left over are
    // dropped.
    return wxString::Format("%ld h %02ld min", whole / 3600, whole / 60 % 60);
}

void stkRunProgressLog::ChunkStarted(int first, int last, int tilesNb) {
    wxLogMessage(_("Processing tiles %d - %d (included)"), first + 1, last + 1);
}

void stkRunProgressLog::TileStarted(int number, int tilesNb) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_tile = number + 1;
    m_tilesNb = tilesNb;
}

void stkRunProgressLog::TileEmpty() {
    int tile = 0, tilesNb = 0;
    {
        // Copies both numbers under one lock so that they belong to the same tile, and leaves the
        // logging outside it.
        std::lock_guard<std::mutex> guard(m_lock);
        tile = m_tile;
        tilesNb = m_tilesNb;
    }
    wxLogVerbose(_("Tile %d/%d: beyond the sources raster."), tile, tilesNb);
}

void stkRunProgressLog::TileSourcesFound(int areasNb) {
    int tile = 0, tilesNb = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        tile = m_tile;
        tilesNb = m_tilesNb;
    }
    wxLogVerbose(_("Tile %d/%d: %d source cells."), tile, tilesNb, areasNb);
}

// The messages are logged once the lock is given back: a log target may be slow.
void stkRunProgressLog::StepStarted(const wxString& description) {
    const double now = m_clock();
    wxString ended;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ended = StartPhase(Phase::Step, description, now);
    }
    // The text goes through %s because a description may hold a percent sign, which would
    // otherwise be read as a format.
    if (!ended.empty()) wxLogMessage("%s", ended);
}

void stkRunProgressLog::FileProgress(double done) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_phase == Phase::Step) m_share = done;
}

void stkRunProgressLog::PropagationsCounted(uint64_t total) {
    const double now = m_clock();
    wxString ended;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_total = total;
        // The count ends its own step with what it found.
        if (m_phase == Phase::Step) {
            // Built here because StartPhase overwrites the description and start time; with the
            // phase then set to None, StartPhase returns nothing and the step gets no second
            // message.
            ended = wxString::Format(_("%s: %s, one propagation each (%s)."), m_description, FormatCount(total),
                                     FormatDuration(now - m_phaseStart));
            m_phase = Phase::None;
        }
        const wxString other = StartPhase(Phase::Propagations, wxEmptyString, now);
        if (ended.empty()) ended = other;
    }
    if (!ended.empty()) wxLogMessage("%s", ended);
}

void stkRunProgressLog::PropagationsFinished(uint64_t count) {
    m_done.fetch_add(count);
}

void stkRunProgressLog::RunEnded() {
    const double now = m_clock();
    wxString ended;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // EndPhase leaves None behind, so a second call gets an empty text and logs nothing.
        ended = EndPhase(now);
    }
    if (!ended.empty()) wxLogMessage("%s", ended);
}

wxString stkRunProgressLog::EndPhase(double now) {
    const wxString summary = m_phase == Phase::None ? wxString() : PhaseSummary(now);
    m_phase = Phase::None;
    return summary;
}

wxString stkRunProgressLog::StartPhase(Phase phase, const wxString& description, double now) {
    // Must come first: the summary still reads the old phase, description and start time.
    const wxString ended = EndPhase(now);
    m_phase = phase;
    m_description = description;
    m_phaseStart = now;
    m_share = -1.0;
    return ended;
}

wxString stkRunProgressLog::PhaseLine(double now) const {
    if (m_phase == Phase::Step) {
        if (m_share < 0.0) return m_description + "...";
        return wxString::Format("%s: %d%%", m_description, static_cast<int>(std::floor(m_share * 100.0)));
    }
    // Read once, since workers may add meanwhile: count, percentage, rate and time left then
    // agree.
    const uint64_t done = m_done.load();
    wxString line = wxString::Format(_("Propagations: %s of %s"), FormatCount(done), FormatCount(m_total));
    if (m_total > 0) line += wxString::Format(" (%d%%)", static_cast<int>(done * 100 / m_total));
    // A rate needs some time to mean anything.
    const double elapsed = now - m_phaseStart;
    if (done > 0 && elapsed >= 1.0) {
        const double rate = done / elapsed;
        line += ", " + FormatRate(rate);
        // Guards the unsigned subtraction, which would wrap if done passed the total. With 1200 of
        // 5000 after 4 s the rate is 300/s, and 3800 / 300 gives about 13 s left.
        if (m_total > done) {
            line += wxString::Format(_(", about %s left"), FormatDuration((m_total - done) / rate));
        }
    }
    if (m_tile > 0) line += wxString::Format(_(", tile %d/%d"), m_tile, m_tilesNb);
    return line;
}

wxString stkRunProgressLog::PhaseSummary(double now) const {
    const double elapsed = now - m_phaseStart;
    if (m_phase == Phase::Step) return wxString::Format(_("%s: done in %s."), m_description, FormatDuration(elapsed));
    const uint64_t done = m_done.load();
    wxString line = wxString::Format(_("Propagations: %s of %s in %s"), FormatCount(done), FormatCount(m_total),
                                     FormatDuration(elapsed));
    if (done > 0 && elapsed > 0.0) line += " (" + FormatRate(done / elapsed) + ")";
    return line + ".";
}
