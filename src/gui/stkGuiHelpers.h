#ifndef STK_GUI_HELPERS_H
#define STK_GUI_HELPERS_H

class wxWindow;

// Gives a window and all its descendants the program's font face ("Roboto") and text colour
// (75, 75, 75). Follows the window tree, not the sizers, parents before their children.
// Window thread only.
void ApplyFontAndColour(wxWindow* window);

#endif
