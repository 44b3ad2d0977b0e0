/*
 * Gives each event type its single definition, which assigns its unique id at program start.
 */
#include "runs/stkEvents.h"

wxDEFINE_EVENT(stkEVT_RUN_PROGRESS, wxThreadEvent);
wxDEFINE_EVENT(stkEVT_RUN_FINISHED, wxThreadEvent);
wxDEFINE_EVENT(stkEVT_RUN_PAUSE_TOGGLE, wxCommandEvent);
wxDEFINE_EVENT(stkEVT_RUN_CANCEL, wxCommandEvent);
wxDEFINE_EVENT(stkEVT_UPDATE_STATUS, wxCommandEvent);
