#ifndef STK_FRAME_ABOUT_H
#define STK_FRAME_ABOUT_H

#include <wx/arrstr.h>

#include "stkFrameAboutBase.h"

// The About window: the pictures, "Version " with the program's version, and the licence text.
// Window thread only.
class stkFrameAbout : public stkFrameAboutBase {
  public:
    explicit stkFrameAbout(wxWindow* parent);

    // Shown the first time, the window fits its content again: the toolkit knows the real heights
    // of the links only once they are on the screen.
    bool Show(bool show = true) override;

    // Where the licence text is looked for, first found first: five places relative to the start-up
    // folder, then "license.txt" beside the executable (the build's copy) and
    // "../share/stavik/license.txt" from it (an installed program).
    static wxArrayString LicensePlaces();
    // Every line of the first licence file found, each followed by "\n"; its encoding is taken
    // from its byte-order mark, else UTF-8, else the system's. Empty when none is found.
    static wxString GetLicenseText();

  private:
    void FitContent();
};

#endif
