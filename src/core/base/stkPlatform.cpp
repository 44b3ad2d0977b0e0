#include "base/stkPlatform.h"

#include <wx/filename.h>
#include <wx/utils.h>

wxString GetUserRoamingFolder() {
    wxString folder;
    if (!wxGetEnv("XDG_CONFIG_HOME", &folder) || folder.IsEmpty() || !wxIsAbsolutePath(folder)) {
        folder = wxGetHomeDir() + wxFileName::GetPathSeparator() + ".config";
    }
    if (!folder.EndsWith(wxString(wxFileName::GetPathSeparator()))) folder += wxFileName::GetPathSeparator();
    return folder;
}

wxString GetUserDataFolder() {
    return GetUserRoamingFolder() + "Stavik" + wxFileName::GetPathSeparator();
}

wxString GetUserConfigFilePath() {
    return GetUserDataFolder() + "Stavik.ini";
}
