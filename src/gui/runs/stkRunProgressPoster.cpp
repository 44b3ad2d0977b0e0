/*
 * Updates the progress model as each tile starts and queues the window an event when the tile
 * percentage has risen.
 */
#include "runs/stkRunProgressPoster.h"

#include <wx/event.h>

#include "runs/stkEvents.h"

stkRunProgressPoster::stkRunProgressPoster(wxEvtHandler* target, int runId, Clock clock)
    : stkRunProgressModel(std::move(clock)), m_target(target), m_runId(runId), m_lastPosted(0) {}

void stkRunProgressPoster::TileStarted(int number, int tilesNb) {
    stkRunProgressModel::TileStarted(number, tilesNb);
    const int percent = Take().tilePercent;
    // After 30 was posted, another 30 is dropped and 31 goes out; 0 is never posted.
    if (!m_target || percent <= m_lastPosted) return;
    m_lastPosted = percent;
    wxThreadEvent event(stkEVT_RUN_PROGRESS, wxID_ANY);
    event.SetInt(percent);
    event.SetExtraLong(m_runId);
    wxQueueEvent(m_target, event.Clone());
}
