#include "stkMainWindow.h"

#include <mutex>

#include <wx/event.h>
#include <wx/window.h>

namespace {

std::mutex& MainWindowLock() {
    static std::mutex lock;
    return lock;
}

wxWindow* g_mainWindow = nullptr;  // borrowed: the framework owns top-level windows; guarded by MainWindowLock

}  // namespace

void SetMainWindow(wxWindow* window) {
    std::lock_guard<std::mutex> guard(MainWindowLock());
    g_mainWindow = window;
}

void ForgetMainWindow(wxWindow* window) {
    std::lock_guard<std::mutex> guard(MainWindowLock());
    if (g_mainWindow == window) g_mainWindow = nullptr;
}

wxWindow* GetMainWindow() {
    std::lock_guard<std::mutex> guard(MainWindowLock());
    return g_mainWindow;
}

bool QueueToMainWindow(wxEvent* event) {
    std::lock_guard<std::mutex> guard(MainWindowLock());
    if (!g_mainWindow) {
        delete event;
        return false;
    }
    // Held across the queueing: the window cannot be destroyed in between, its destructor needs the lock.
    wxQueueEvent(g_mainWindow, event);
    return true;
}
