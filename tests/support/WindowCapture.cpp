/*
 * Drives real windows for the tests and looks at what came of it. The tests run no main loop, so
 * events are pumped by hand, and a capture relies on that pump to get its painting onto the
 * screen. Clicks and choices skip the pointer and go as command events to the control's own
 * handler, which has run by the time the call returns. Pictures and the destruction of native
 * windows use an X connection opened and closed within the call. Measuring needs just the bytes of
 * an image.
 */
#include "WindowCapture.h"

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace stktest {

// One pass is made even for 0 milliseconds, since the time is checked after it; slow handlers make
// the call last longer than asked.
void ProcessEvents(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        // Works with or without a running main loop: the tests have none.
        wxTheApp->Yield(true);
        // Top-level windows closed with Destroy() are really deleted in idle time, which nothing
        // else would provide here.
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

// The condition is asked before any event is handled, so one that already holds returns at once.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        // Asked once more at the deadline, as the state may have changed since the loop's own
        // question.
        if (std::chrono::steady_clock::now() >= end) return done();
        ProcessEvents(10);
    }
    return true;
}

wxImage CaptureWindow(wxWindow* window) {
    wxWeakRef<wxWindow> shown(window);
    window->Raise();
    window->Refresh();
    window->Update();
    // Gives the raise and the repaint time to reach the screen. Handlers run in here and may
    // destroy the window, hence the weak reference.
    ProcessEvents(300);
    // A window that went meanwhile (its program closed it) has no picture.
    if (!shown) return wxImage();
    // Asked of the X server on a connection of our own, so that nothing the toolkit keeps (its
    // drawing surfaces) stands between the picture and the screen.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return wxImage();
    const wxRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    // XGetImage fails for a rectangle that leaves the root window, so the area is clipped: a
    // window 100 wide at x = -10 gives a picture 90 wide.
    const wxRect area = window->GetScreenRect().Intersect(screen);
    wxImage result;
    if (!area.IsEmpty()) {
        XImage* shot = XGetImage(display, DefaultRootWindow(display), area.GetX(), area.GetY(), area.GetWidth(),
                                 area.GetHeight(), AllPlanes, ZPixmap);
        if (shot) {
            result.Create(area.GetWidth(), area.GetHeight(), false);
            for (int y = 0; y < area.GetHeight(); ++y) {
                for (int x = 0; x < area.GetWidth(); ++x) {
                    const unsigned long pixel = XGetPixel(shot, x, y);
                    // Expects eight bits per channel with red on top: 0x4B8040 gives 75, 128, 64.
                    result.SetRGB(x, y, (pixel & shot->red_mask) >> 16, (pixel & shot->green_mask) >> 8,
                                  pixel & shot->blue_mask);
                }
            }
            XDestroyImage(shot);
        }
    }
    XCloseDisplay(display);
    return result;
}

void Click(wxWindow* button) {
    // A failed check fails the test that asked (the test programs' assert handler).
    wxCHECK_RET(button, "no button to click");
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// SetSelection() sends no event, so one is made here. The selection is set first, so that a
// handler reading the control finds the new entry.
void Choose(wxChoice* choice, int selection) {
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Takes direct children alone, in the order of the child list; texts inside nested panels are left
// out.
std::vector<std::string> PanelLabels(wxWindow* panel) {
    std::vector<std::string> labels;
    if (!panel) return labels;
    for (wxWindow* child : panel->GetChildren()) {
        if (wxDynamicCast(child, wxStaticText)) labels.push_back(child->GetLabel().utf8_string());
    }
    return labels;
}

// Searches depth first, the window itself before its children, and compares the whole label.
wxButton* FindButton(wxWindow* window, const wxString& label) {
    if (wxButton* button = wxDynamicCast(window, wxButton)) {
        if (button->GetLabel() == label) return button;
    }
    for (wxWindow* child : window->GetChildren()) {
        if (wxButton* found = FindButton(child, label)) return found;
    }
    return nullptr;
}

// Looks through the direct children of the root window, where a top-level window sits as long as
// no window manager has put a frame around it.
bool DestroyNativeWindow(const wxTopLevelWindow* window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const std::string title = window->GetTitle().utf8_string();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            const bool named = XFetchName(display, children[i], &name) && name && title == name;
            if (name) XFree(name);
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (named && XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                            &items, &after, &data) == Success && data) {
                // Xlib hands out 32-bit properties as an array of long, eight bytes each on 64-bit
                // Linux, so the value is read as unsigned long.
                if (items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(getpid())) {
                    found = children[i];
                }
                XFree(data);
            }
        }
        if (children) XFree(children);
    }
    if (found) XDestroyWindow(display, found);
    // Waits until the server has carried out the destruction, so the window is gone when the call
    // returns.
    XSync(display, False);
    XCloseDisplay(display);
    return found != 0;
}

ImageStats MeasureImage(const wxImage& image) {
    ImageStats stats;
    if (!image.IsOk()) return stats;
    std::set<unsigned long> colours;
    long text = 0;
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    const unsigned char* data = image.GetData();
    for (long i = 0; i < pixels; ++i) {
        const int r = data[3 * i], g = data[3 * i + 1], b = data[3 * i + 2];
        colours.insert((static_cast<unsigned long>(r) << 16) | (g << 8) | b);
        // Strictly less than 30 away: channel values from 46 to 104 count as text, 45 and 105 do
        // not.
        if (std::abs(r - 75) < 30 && std::abs(g - 75) < 30 && std::abs(b - 75) < 30) ++text;
    }
    stats.colours = static_cast<int>(colours.size());
    stats.textShare = pixels > 0 ? static_cast<double>(text) / pixels : 0.0;
    return stats;
}

}  // namespace stktest
