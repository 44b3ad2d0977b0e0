#ifndef STK_PLATFORM_H
#define STK_PLATFORM_H

#include <wx/string.h>

// Where the program keeps its per-user files. The desktop platform's roaming application-data
// folder is, on this system, the XDG configuration folder ($XDG_CONFIG_HOME, else ~/.config).

// The roaming folder, ending with the path separator.
wxString GetUserRoamingFolder();
// The program's per-user data folder: the roaming folder's "Stavik" sub-folder, with a final separator.
wxString GetUserDataFolder();
// The user preferences file, "Stavik.ini" in the data folder.
wxString GetUserConfigFilePath();

#endif
