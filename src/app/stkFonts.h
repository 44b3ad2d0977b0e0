#ifndef STK_FONTS_H
#define STK_FONTS_H

#include <wx/string.h>

// Where the system keeps the Roboto family on Debian (package fonts-roboto-unhinted).
extern const char* const kSystemRobotoFolder;

// The program's fonts folder: the first of "../../fonts", "../fonts" and "fonts", relative to the
// start-up folder, that holds "Roboto-Regular.ttf"; when none does, the system folder if it holds
// that file; else empty. The result is absolute.
wxString FindFontsFolder(const wxString& startupFolder, const wxString& systemFolder = kSystemRobotoFolder);

// Registers the six Roboto files of the folder (bold, bold italic, italic, medium, medium italic,
// regular, in that order) as private fonts of the process. A file that is missing or refused is
// skipped without a message. Returns the number registered. Window thread, before the first
// window is created.
int RegisterFonts(const wxString& folder);

#endif
