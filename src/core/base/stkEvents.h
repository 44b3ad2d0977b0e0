#ifndef STK_EVENTS_H
#define STK_EVENTS_H

#include <wx/event.h>

// Events through which a run reaches the main window; always queued (wxQueueEvent), never
// processed on the thread that raises them.
// Progress of a run: the integer payload is the percentage of the DEM's tiles reached.
wxDECLARE_EVENT(stkEVT_RUN_PROGRESS, wxThreadEvent);
// A run thread has ended; no payload.
wxDECLARE_EVENT(stkEVT_RUN_FINISHED, wxThreadEvent);
// The release-update check found a newer release (the check's thread); id 0, no payload.
wxDECLARE_EVENT(stkEVT_UPDATE_STATUS, wxCommandEvent);

#endif
