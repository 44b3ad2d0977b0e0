#ifndef STK_RESOURCE_PATHS_H
#define STK_RESOURCE_PATHS_H

#include <wx/string.h>

// Data files of the program (fonts, help book, licence text) are looked up relative to the
// working directory that the program started in, and then beside the executable. File dialogs move the working directory later,
// so start-up records that folder once and every lookup resolves against it.

// Records the start-up folder (made absolute). Window thread, at start-up.
void SetStartupFolder(const wxString& folder);
// The recorded folder with a final separator; the current working directory until one is recorded.
wxString GetStartupFolder();
// The folder of the program's executable, with a final separator: data files built or installed
// beside the program (the help book, the licence text) are found from there whatever the working
// directory. Any thread. Tests may record another folder (empty: the executable's again).
wxString GetExecutableFolder();
void SetExecutableFolder(const wxString& folder);
// The relative path resolved against the start-up folder, normalised ("../fonts" becomes the
// absolute folder one level up). An absolute path is returned normalised.
wxString ResolveStartupPath(const wxString& relative);

#endif
