#ifndef STK_BITMAPS_H
#define STK_BITMAPS_H

#include <wx/iconbndl.h>

class wxBitmap;

// The program's pictures, decoded from the PNG data it carries. Each pointer is null until its
// loader has run, then stays valid until the process ends (a later load replaces the picture in
// the same object). Window thread only.
extern wxBitmap* g_bitmapCancel;  // the cancel button of a run panel
extern wxBitmap* g_bitmapPause;   // the pause button while its run runs
extern wxBitmap* g_bitmapResume;  // the same button while its run is paused
extern wxBitmap* g_bitmapAboutLogo;     // 171 x 175, top of the About window
extern wxBitmap* g_bitmapAboutCredits;  // 100 x 72, top of the About window's credits page

// Loads the button images for the display scale (horizontal pixels per inch / 96, at least 1):
// 12 pixels up to 1.25, 18 pixels up to 1.75, 24 pixels above; then the About pictures.
void InitButtonBitmaps(double scale);
void LoadButtonBitmapsSmall();
void LoadButtonBitmapsMedium();
void LoadButtonBitmapsLarge();
void LoadAboutBitmaps();

// The application icon in 16, 32, 48 and 128 pixels.
wxIconBundle GetApplicationIcons();

#endif
