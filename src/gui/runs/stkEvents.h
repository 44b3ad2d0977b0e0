#ifndef STK_EVENTS_H
#define STK_EVENTS_H

#include <wx/event.h>

// Events through which a run and its panel reach the main window; always queued (wxQueueEvent),
// never processed on the thread that raises them.
// Progress of a run (run thread): the integer payload is the percentage of the DEM's tiles
// reached, the extra long the run id.
wxDECLARE_EVENT(stkEVT_RUN_PROGRESS, wxThreadEvent);
// A run thread has ended (run thread, its last act): the integer payload is the run id.
wxDECLARE_EVENT(stkEVT_RUN_FINISHED, wxThreadEvent);
// The pause button of a run panel (window thread): the integer payload is the run id.
wxDECLARE_EVENT(stkEVT_RUN_PAUSE_TOGGLE, wxCommandEvent);
// The cancel button of a run panel (window thread): the integer payload is the run id.
wxDECLARE_EVENT(stkEVT_RUN_CANCEL, wxCommandEvent);
// The release-update check found a newer release (the check's thread); id 0, no payload.
wxDECLARE_EVENT(stkEVT_UPDATE_STATUS, wxCommandEvent);

#endif
