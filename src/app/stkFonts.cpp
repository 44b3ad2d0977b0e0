/*
 * Looks for a folder that holds the Roboto files and hands them to the framework one by one. The
 * folder found by the search is meant as input to the registration, and an empty result, for no
 * folder, registers nothing.
 */
#include "stkFonts.h"

#include <wx/filename.h>
#include <wx/font.h>
#include <wx/log.h>

const char* const kSystemRobotoFolder = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";

namespace {

bool HoldsRegular(const wxString& folder) {
    return wxFileName::FileExists(folder + wxFileName::GetPathSeparator() + "Roboto-Regular.ttf");
}

}  // namespace

// For a start-up folder "/opt/app/bin" the candidates are, in order, "/opt/fonts",
// "/opt/app/fonts" and "/opt/app/bin/fonts".
wxString FindFontsFolder(const wxString& startupFolder, const wxString& systemFolder) {
    for (const char* relative : {"../../fonts", "../fonts", "fonts"}) {
        wxFileName folder(relative);
        folder.MakeAbsolute(startupFolder);
        folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        if (HoldsRegular(folder.GetFullPath())) return folder.GetFullPath();
    }
    if (!systemFolder.IsEmpty() && HoldsRegular(systemFolder)) return systemFolder;
    return wxEmptyString;
}

int RegisterFonts(const wxString& folder) {
    // With an empty folder the paths below would become "/Roboto-Bold.ttf" and so on, at the root.
    if (folder.IsEmpty()) return 0;
    int registered = 0;
    for (const char* file : {"Roboto-Bold.ttf", "Roboto-BoldItalic.ttf", "Roboto-Italic.ttf", "Roboto-Medium.ttf",
                             "Roboto-MediumItalic.ttf", "Roboto-Regular.ttf"}) {
        const wxString path = folder + wxFileName::GetPathSeparator() + file;
        if (!wxFileName::FileExists(path)) continue;
        // The framework reports a refused font as an error (a message box); a font is not worth one.
        wxLogNull quiet;
        if (wxFont::AddPrivateFont(path)) ++registered;
    }
    return registered;
}
