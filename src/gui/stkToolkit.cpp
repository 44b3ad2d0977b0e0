#include "stkToolkit.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

wxDEFINE_EVENT(stkEVT_NATIVE_WINDOW_LOST, wxCommandEvent);

namespace {

#ifdef __WXGTK__
// An entry point of GLib or GTK, found in the libraries the framework has loaded (their headers
// are not needed for these few calls); null when it is not there.
template <typename Function>
Function ToolkitEntry(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// GTK's "destroy-event" of a top-level widget, emitted when its native window is destroyed by
// another program. Left to itself, GTK would destroy the widget and its children and free them
// while the framework's windows still use them. Answered TRUE instead, with the widget unrealized
// (it lets its destroyed native windows go, and makes no new one until it is shown again): the
// framework destroys the widgets with its windows, and the window is told.
extern "C" int OnNativeWindowDestroyed(void* widget, void*, void* window) {
    using Unrealize = void (*)(void*);
    static const Unrealize unrealize = ToolkitEntry<Unrealize>("gtk_widget_unrealize");
    if (unrealize) unrealize(widget);
    wxCommandEvent* lost = new wxCommandEvent(stkEVT_NATIVE_WINDOW_LOST);  // owned by the queue
    static_cast<wxWindow*>(window)->GetEventHandler()->QueueEvent(lost);
    return 1;
}
#endif

}  // namespace

bool IsInsideModalLoop() {
#ifdef __WXGTK__
    // The main loop dispatches at depth 1; a modal dialog's loop, run from a handler, at 2 and more.
    using MainDepth = int (*)();
    static const MainDepth depth = ToolkitEntry<MainDepth>("g_main_depth");
    return depth && depth() > 1;
#else
    return false;
#endif
}

unsigned long WatchNativeWindowLoss(wxWindow* window) {
#ifdef __WXGTK__
    using Connect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    static const Connect connect = ToolkitEntry<Connect>("g_signal_connect_data");
    if (!window || !window->GetHandle() || !connect) return 0;
    return connect(window->GetHandle(), "destroy-event", reinterpret_cast<void (*)()>(&OnNativeWindowDestroyed),
                   window, nullptr, 0);
#else
    return 0;
#endif
}

void StopWatchingNativeWindowLoss(wxWindow* window, unsigned long watch) {
#ifdef __WXGTK__
    using Disconnect = void (*)(void*, unsigned long);
    static const Disconnect disconnect = ToolkitEntry<Disconnect>("g_signal_handler_disconnect");
    if (watch != 0 && window && window->GetHandle() && disconnect) disconnect(window->GetHandle(), watch);
#endif
}
