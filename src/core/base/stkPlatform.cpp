#include "base/stkPlatform.h"

#include <wx/filename.h>
#include <wx/utils.h>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#define STK_POSIX_FILES 1
#else
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#endif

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

#ifdef STK_POSIX_FILES

bool MakeFolderExclusively(const wxString& path) {
    wxString bare = path;
    while (bare.length() > 1 && wxFileName::IsPathSeparator(bare.Last())) bare.RemoveLast();
    return ::mkdir(bare.fn_str(), 0777) == 0;
}

int LockFile(const wxString& path, bool mustCreate, bool& busy) {
    busy = false;
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mustCreate ? O_EXCL : 0);
    const int handle = ::open(path.fn_str(), flags, 0666);
    if (handle < 0) {
        busy = mustCreate && errno == EEXIST;
        return -1;
    }
    // A lock on the open file, not on the name: it goes with the file when the file is renamed,
    // and with the process when the process ends.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        busy = true;
        ::close(handle);
        return -1;
    }
    return handle;
}

void UnlockFile(int handle) {
    if (handle >= 0) ::close(handle);
}

long long GetLockedFileSize(int handle) {
    struct stat status;
    if (handle < 0 || ::fstat(handle, &status) != 0) return -1;
    return static_cast<long long>(status.st_size);
}

#else

bool MakeFolderExclusively(const wxString& path) {
    if (wxFileName::Exists(path, wxFILE_EXISTS_ANY)) return false;
    wxLogNull quiet;
    return wxMkdir(path);
}

// Without file locks the claim only keeps the file open.
int LockFile(const wxString& path, bool mustCreate, bool& busy) {
    busy = wxFileName::Exists(path) && mustCreate;
    if (busy) return -1;
    wxFile* file = new wxFile();
    wxLogNull quiet;
    if (!file->Open(path, wxFile::read_write) && !file->Create(path)) {
        delete file;
        return -1;
    }
    const int handle = file->fd();
    file->Detach();
    delete file;
    return handle;
}

void UnlockFile(int handle) {
    if (handle >= 0) wxFile(handle).Close();
}

long long GetLockedFileSize(int handle) {
    if (handle < 0) return -1;
    wxFile file(handle);
    const long long size = file.Length();
    file.Detach();
    return size;
}

#endif
