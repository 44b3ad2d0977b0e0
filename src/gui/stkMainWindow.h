#ifndef STK_MAIN_WINDOW_H
#define STK_MAIN_WINDOW_H

class wxEvent;
class wxWindow;

// The application's main window as every thread sees it. The window thread sets it once the main
// window exists, and the main window clears it as it is destroyed, under the same lock through
// which other threads queue their events: an event queued from another thread either reaches a
// living window or is dropped, never a destroyed one.

// Window thread.
void SetMainWindow(wxWindow* window);
// Clears the reference when it still designates that window (called by the window's destructor).
// Window thread.
void ForgetMainWindow(wxWindow* window);
// The main window, or null before it exists and after it has been destroyed. Window thread only:
// another thread must not use the pointer, it queues events instead.
wxWindow* GetMainWindow();
// Queues the event to the main window; takes ownership of it. When there is no main window the
// event is deleted and false is returned. Any thread.
bool QueueToMainWindow(wxEvent* event);

#endif
