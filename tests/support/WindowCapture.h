#ifndef STK_WINDOW_CAPTURE_H
#define STK_WINDOW_CAPTURE_H

#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>

#include "TestWait.h"

class wxButton;
class wxChoice;
class wxString;
class wxTopLevelWindow;
class wxWindow;

namespace stktest {

// Lets the framework handle pending events (painting among them) for about that long.
void ProcessEvents(int milliseconds);

// Lets the framework handle pending events until done() holds or timeoutMilliseconds have
// passed; returns done()'s last answer. For what a loaded machine may take long to show: by
// default as long as any test waits for anything (TestWait.h).
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMilliseconds = kStallMs);

// What the X server shows of the window's area now, as an image: the real drawing, not what
// the window would draw. The window must be shown and on the screen; an empty image when it is
// destroyed while it is being drawn.
wxImage CaptureWindow(wxWindow* window);

// The first button with that label in the window's tree, or null.
wxButton* FindButton(wxWindow* window, const wxString& label);

// A click on a button, as the control reports it: its command event, processed at once.
void Click(wxWindow* button);
// Chooses an entry the way the control reports a user's choice.
void Choose(wxChoice* choice, int selection);
// The labels of a panel, left to right; empty for no panel.
std::vector<std::string> PanelLabels(wxWindow* panel);

// Destroys the native window of a top-level window of this process, as another program
// ("xdotool windowclose") does: found by its title and process id, on a connection of our own.
// False when no such window is on the screen.
bool DestroyNativeWindow(const wxTopLevelWindow* window);

// The number of distinct colours in the image and the share of its pixels that are close to
// the program's text colour (75, 75, 75): a blank window has one colour and no text.
struct ImageStats {
    int colours = 0;
    double textShare = 0.0;
};
ImageStats MeasureImage(const wxImage& image);

}  // namespace stktest

#endif
