/*
 * Turns progress calls into percentages and queues an event when the percentage rises. Tiles drive
 * it until a propagation total above 0 is stored; from then on finished propagations do.
 */
#include "stkRunProgressPoster.h"

#include <algorithm>

#include <wx/event.h>

#include "stkEvents.h"

stkRunProgressPoster::stkRunProgressPoster(wxEvtHandler* target, int runId, Clock clock)
    : stkRunProgressLog(std::move(clock)), m_target(target), m_runId(runId), m_total(0), m_lastPosted(0) {}

void stkRunProgressPoster::TileStarted(int number, int tilesNb) {
    stkRunProgressLog::TileStarted(number, tilesNb);
    // number counts from 0: number 2 of 8 tiles gives 3 * 100 / 8 = 37.5, posted as 37.
    if (m_total.load() == 0) Post(static_cast<int>((number + 1.0) * 100.0 / tilesNb));
}

void stkRunProgressPoster::PropagationsCounted(uint64_t total) {
    stkRunProgressLog::PropagationsCounted(total);
    m_total.store(total);
}

void stkRunProgressPoster::PropagationsFinished(uint64_t count) {
    stkRunProgressLog::PropagationsFinished(count);
    const uint64_t total = m_total.load();
    if (total > 0) Post(static_cast<int>(std::min<uint64_t>(GetPropagationsDone(), total) * 100 / total));
}

void stkRunProgressPoster::Post(int percent) {
    int last = m_lastPosted.load();
    // A failed exchange reloads last, so the test runs again and a given percentage is claimed by
    // one thread only.
    do {
        if (!m_target || percent <= last) return;
    } while (!m_lastPosted.compare_exchange_weak(last, percent));
    wxThreadEvent event(stkEVT_RUN_PROGRESS, wxID_ANY);
    event.SetInt(percent);
    event.SetExtraLong(m_runId);
    wxQueueEvent(m_target, event.Clone());
}
