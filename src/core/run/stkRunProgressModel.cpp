/*
 * Holds the progress of one run for readers that take copies of it: the calls made by the run
 * update the phase, step, share and tile under m_lock, and Take copies them with the finished
 * count into a Snapshot. Rate and time left are worked out on that copy, after the lock is
 * released. GetPercent and DescribeLine then use the snapshot alone, so a percentage and a text
 * made from one snapshot agree. Phase changes go through StartPhase and EndPhase, whose returned
 * summary is logged once the lock is free.
 */
#include "run/stkRunProgressModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

#include <wx/intl.h>
#include <wx/log.h>

namespace {

// The cast makes the argument match %llu on platforms where uint64_t is another type, such as
// unsigned long.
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
    // The threshold is tested before rounding: 9.96 still takes one decimal and reads 10.0/s.
    return FormatFixed(perSecond, perSecond >= 10.0 ? 0 : 1) + "/s";
}

// A rate needs some time to mean anything.
const double kRateMinSeconds = 1.0;

}  // namespace

double stkRunProgressModel::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Falls back on the share of tiles while the total is 0, as it is until the count arrives. done is
// capped at the total, so 5 of 4 gives 100, not 125.
int stkRunProgressModel::Snapshot::GetPercent() const {
    if (total == 0) return tilePercent;
    return static_cast<int>(std::min(done, total) * 100 / total);
}

stkRunProgressModel::stkRunProgressModel(Clock clock)
    : m_clock(std::move(clock)),
      m_phase(Phase::None),
      m_phaseStart(0.0),
      m_share(-1.0),
      m_total(0),
      m_tile(0),
      m_tilesNb(0),
      m_tilePercent(0),
      m_done(0) {}

stkRunProgressModel::Snapshot stkRunProgressModel::Take() const {
    Snapshot snapshot;
    // Read before the lock is taken, so a phase that starts in between has a later start than now:
    // elapsed is then negative and no rate is worked out.
    snapshot.now = m_clock();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        snapshot.phase = m_phase;
        snapshot.phaseStart = m_phaseStart;
        snapshot.step = m_description;
        snapshot.stepShare = m_share;
        snapshot.total = m_total;
        snapshot.tile = m_tile;
        snapshot.tilesNb = m_tilesNb;
        snapshot.tilePercent = m_tilePercent;
        snapshot.done = m_done.load();
    }
    const double elapsed = snapshot.now - snapshot.phaseStart;
    if (snapshot.phase == Phase::Propagations && snapshot.done > 0 && elapsed >= kRateMinSeconds) {
        // 1200 of 5000 after 4 s gives 300/s, and 3800 / 300 about 12.7 s left. The test on the
        // total keeps the unsigned subtraction from wrapping.
        snapshot.rate = snapshot.done / elapsed;
        if (snapshot.total > snapshot.done) snapshot.secondsLeft = (snapshot.total - snapshot.done) / snapshot.rate;
    }
    return snapshot;
}

wxString stkRunProgressModel::DescribeLine(const Snapshot& snapshot) {
    if (snapshot.phase == Phase::None) return wxString();
    if (snapshot.phase == Phase::Step) {
        if (snapshot.stepShare < 0.0) return snapshot.step + "...";
        // Rounded down, so 0.999 shows 99% and 100% waits for a share of 1.
        return wxString::Format("%s: %d%%", snapshot.step, static_cast<int>(std::floor(snapshot.stepShare * 100.0)));
    }
    wxString line = wxString::Format(_("Propagations: %s of %s"), FormatCount(snapshot.done), FormatCount(snapshot.total));
    if (snapshot.total > 0) line += wxString::Format(" (%d%%)", static_cast<int>(snapshot.done * 100 / snapshot.total));
    // A negative rate or time left means unknown and leaves its part out of the line.
    if (snapshot.rate >= 0.0) line += ", " + FormatRate(snapshot.rate);
    if (snapshot.secondsLeft >= 0.0) line += wxString::Format(_(", about %s left"), FormatDuration(snapshot.secondsLeft));
    if (snapshot.tile > 0) line += wxString::Format(_(", tile %d/%d"), snapshot.tile, snapshot.tilesNb);
    return line;
}

wxString stkRunProgressModel::FormatDuration(double seconds) {
    if (seconds < 10.0) return FormatFixed(seconds, 1) + " s";
    // Rounded before the unit is chosen: 3599.7 becomes 3600 and reads 1 h 00 min.
    const long whole = std::lround(seconds);
    if (whole < 60) return wxString::Format("%ld s", whole);
    if (whole < 3600) return wxString::Format("%ld min %02ld s", whole / 60, whole % 60);
    return wxString::Format("%ld h %02ld min", whole / 3600, whole / 60 % 60);
}

void stkRunProgressModel::ChunkStarted(int first, int last, int tilesNb) {
    wxLogMessage(_("Processing tiles %d - %d (included)"), first + 1, last + 1);
}

// The tile percentage rounds down and does not go back: number 2 of 16 tiles gives 3 * 100 / 16 =
// 18. tilesNb is a divisor, so it must not be 0.
void stkRunProgressModel::TileStarted(int number, int tilesNb) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_tile = number + 1;
    m_tilesNb = tilesNb;
    // A chunk does not start at 0.
    m_tilePercent = std::max(m_tilePercent, static_cast<int>((number + 1.0) * 100.0 / tilesNb));
}

// Takes m_lock itself, and std::mutex is not recursive, so a caller must not hold it. Both numbers
// are copied under one lock so that they belong to the same tile.
std::pair<int, int> stkRunProgressModel::GetTile() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::make_pair(m_tile, m_tilesNb);
}

void stkRunProgressModel::TileEmpty() {
    const std::pair<int, int> tile = GetTile();
    wxLogVerbose(_("Tile %d/%d: beyond the sources raster."), tile.first, tile.second);
}

void stkRunProgressModel::TileSourcesFound(int areasNb) {
    const std::pair<int, int> tile = GetTile();
    wxLogVerbose(_("Tile %d/%d: %d source cells."), tile.first, tile.second, areasNb);
}

// The messages are logged once the lock is given back: a log target may be slow.
void stkRunProgressModel::StepStarted(const wxString& description) {
    const double now = m_clock();
    wxString ended;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ended = StartPhase(Phase::Step, description, now);
    }
    if (!ended.empty()) wxLogMessage("%s", ended);
}

void stkRunProgressModel::FileProgress(double done) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A share that arrives outside a step is dropped; StartPhase sets it back to -1, so a new step
    // begins as unknown.
    if (m_phase == Phase::Step) m_share = done;
}

void stkRunProgressModel::PropagationsCounted(uint64_t total) {
    const double now = m_clock();
    wxString ended;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_total = total;
        // The count ends its own step with what it found.
        if (m_phase == Phase::Step) {
            ended = wxString::Format(_("%s: %s, one propagation each (%s)."), m_description, FormatCount(total),
                                     FormatDuration(now - m_phaseStart));
            m_phase = Phase::None;
        }
        const wxString other = StartPhase(Phase::Propagations, wxEmptyString, now);
        if (ended.empty()) ended = other;
    }
    if (!ended.empty()) wxLogMessage("%s", ended);
}

void stkRunProgressModel::PropagationsFinished(uint64_t count) {
    m_done.fetch_add(count);
}

void stkRunProgressModel::RunEnded() {
    const double now = m_clock();
    wxString ended;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ended = EndPhase(now);
    }
    if (!ended.empty()) wxLogMessage("%s", ended);
}

wxString stkRunProgressModel::EndPhase(double now) {
    // The text is made first, since PhaseSummary reads the phase that is reset next.
    const wxString summary = m_phase == Phase::None ? wxString() : PhaseSummary(now);
    m_phase = Phase::None;
    return summary;
}

wxString stkRunProgressModel::StartPhase(Phase phase, const wxString& description, double now) {
    const wxString ended = EndPhase(now);
    m_phase = phase;
    m_description = description;
    m_phaseStart = now;
    m_share = -1.0;
    return ended;
}

wxString stkRunProgressModel::PhaseSummary(double now) const {
    const double elapsed = now - m_phaseStart;
    if (m_phase == Phase::Step) return wxString::Format(_("%s: done in %s."), m_description, FormatDuration(elapsed));
    const uint64_t done = m_done.load();
    wxString line = wxString::Format(_("Propagations: %s of %s in %s"), FormatCount(done), FormatCount(m_total),
                                     FormatDuration(elapsed));
    // A phase that ends at the instant it started has no elapsed time to divide by, so its rate is
    // left out.
    if (done > 0 && elapsed > 0.0) line += " (" + FormatRate(done / elapsed) + ")";
    return line + ".";
}
