/*
 * Keeps two folders behind one mutex and resolves file names against the first of them. The
 * setters normalise a path and give it a final separator before they take the lock, and the
 * getters return a copy, or work out a fallback when the stored string is empty. A relative path
 * is resolved through GetStartupFolder, so its result follows the working directory until
 * SetStartupFolder has run.
 */
#include "stkResourcePaths.h"

#include <mutex>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

// A local static is constructed at its first use, so the order of static initialisation does not
// matter.
std::mutex& FolderLock() {
    static std::mutex lock;
    return lock;
}

wxString g_startupFolder;     // guarded by FolderLock; empty until recorded
wxString g_executableFolder;  // guarded by FolderLock; empty: the executable's own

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

wxString GetExecutableFolder() {
    {
        std::lock_guard<std::mutex> guard(FolderLock());
        if (!g_executableFolder.IsEmpty()) return g_executableFolder;
    }
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPathWithSep();
}

void SetExecutableFolder(const wxString& folder) {
    wxString recorded;
    if (!folder.IsEmpty()) {
        wxFileName name = wxFileName::DirName(folder);
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        recorded = name.GetPathWithSep();
    }
    std::lock_guard<std::mutex> guard(FolderLock());
    g_executableFolder = recorded;
}

wxString ResolveStartupPath(const wxString& relative) {
    wxFileName name(relative);
    if (!name.IsAbsolute()) name.MakeAbsolute(GetStartupFolder());
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}
