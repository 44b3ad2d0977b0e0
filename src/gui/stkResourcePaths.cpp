#include "stkResourcePaths.h"

#include <mutex>

#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}

wxString g_startupFolder;  // guarded by FolderLock; empty until recorded

}  // namespace

void SetStartupFolder(const wxString& folder) {
    wxFileName name = wxFileName::DirName(folder);
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    std::lock_guard<std::mutex> guard(FolderLock());
    g_startupFolder = name.GetPathWithSep();
}

wxString GetStartupFolder() {
    {
        std::lock_guard<std::mutex> guard(FolderLock());
        if (!g_startupFolder.IsEmpty()) return g_startupFolder;
    }
    return wxFileName::DirName(wxGetCwd()).GetPathWithSep();
}

wxString ResolveStartupPath(const wxString& relative) {
    wxFileName name(relative);
    if (!name.IsAbsolute()) name.MakeAbsolute(GetStartupFolder());
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}
