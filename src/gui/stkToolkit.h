#ifndef STK_TOOLKIT_H
#define STK_TOOLKIT_H

#include <wx/event.h>

class wxWindow;

// What only the window toolkit under the framework can tell or do (GTK, reached through its own
// entry points, which the framework's library has loaded). Elsewhere nothing happens. Window
// thread.

// True while a modal dialog runs its own event loop, the framework's or the toolkit's (a message
// box): a handler called now runs inside that loop, and must not destroy the windows that the
// dialog and the code waiting for its answer still use.
bool IsInsideModalLoop();

// Sent to a top-level window (queued) when another program (a session manager, "xdotool
// windowclose") has destroyed its native window: see WatchNativeWindowLoss.
wxDECLARE_EVENT(stkEVT_NATIVE_WINDOW_LOST, wxCommandEvent);

// From now on, a native window of the top-level window destroyed by another program is told by
// stkEVT_NATIVE_WINDOW_LOST, and the toolkit keeps the window's widget (left to itself it
// destroyed it, and the framework then used a widget that no longer existed). Returns what
// StopWatchingNativeWindowLoss needs; 0 when nothing is watched.
unsigned long WatchNativeWindowLoss(wxWindow* window);
// Called by the window before it is destroyed.
void StopWatchingNativeWindowLoss(wxWindow* window, unsigned long watch);

#endif
