/*
 * Builds the per-user configuration paths and supplies the operations for making folders and for
 * opening, writing, deleting and locking files. The path functions nest, each extending the result
 * of the one before. The rest exists twice, chosen at compile time: a POSIX half on system calls,
 * which tells symbolic links apart and takes locks, and a wxWidgets half, which does neither. A
 * lock travels as a bare descriptor that stays open from LockFile until UnlockFile closes it.
 */
#include "base/stkPlatform.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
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
#endif

wxString GetUserRoamingFolder() {
    wxString folder;
    // An unset, empty or relative value gives way to .config in the home folder; a relative one
    // would shift with the working directory.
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

namespace {

// Without its trailing separators: "run/" would name what a link "run" points to.
wxString WithoutTrailingSeparators(const wxString& path) {
    // The length test keeps a lone root: "run//" becomes "run", while "/" stays "/" instead of
    // turning empty.
    wxString bare = path;
    while (bare.length() > 1 && wxFileName::IsPathSeparator(bare.Last())) bare.RemoveLast();
    return bare;
}

}  // namespace

#ifdef STK_POSIX_FILES

namespace {

wxString DescribeError(int error) {
    // With O_NOFOLLOW, open gives ELOOP for a link at the end of the path; the system's text would
    // speak of too many links.
    if (error == ELOOP) return _("it is a symbolic link");
    return wxSysErrorMsgStr(static_cast<unsigned long>(error));
}

}  // namespace

bool MakeFolderExclusively(const wxString& path) {
    return ::mkdir(WithoutTrailingSeparators(path).fn_str(), 0777) == 0;
}

stkPathKind GetPathKind(const wxString& path) {
    struct stat status;
    if (::lstat(WithoutTrailingSeparators(path).fn_str(), &status) != 0) {
        // ENOTDIR means that an earlier part of the path is no folder, so nothing can exist there.
        // Other failures, such as a denied permission, do not prove absence.
        return errno == ENOENT || errno == ENOTDIR ? stkPathKind::Missing : stkPathKind::Other;
    }
    if (S_ISLNK(status.st_mode)) return stkPathKind::Link;
    if (S_ISDIR(status.st_mode)) return stkPathKind::Folder;
    if (S_ISREG(status.st_mode)) return stkPathKind::File;
    return stkPathKind::Other;
}

std::FILE* OpenFileForWriting(const wxString& path, bool mustCreate, wxString& reason) {
    // O_EXCL turns an existing file into an error, O_TRUNC empties it. O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mustCreate ? O_EXCL : O_TRUNC);
    const int handle = ::open(path.fn_str(), flags, 0666);
    if (handle < 0) {
        reason = DescribeError(errno);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure it is still
    // open and must be closed here.
    std::FILE* stream = ::fdopen(handle, "w");
    if (!stream) {
        reason = DescribeError(errno);
        ::close(handle);
    }
    return stream;
}

bool WriteWholly(std::FILE* stream, const char* data, size_t size, wxString& reason) {
    const int handle = ::fileno(stream);
    while (size > 0) {
        // One call may take only a part: of 100 bytes it may write 60, and the next pass offers
        // the other 40.
        const ssize_t written = ::write(handle, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is reported instead of a stale
            // code.
            reason = DescribeError(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool RemoveRegularFile(const wxString& path) {
    // unlink removes a link itself, never its target: the test keeps links and folders alike.
    return GetPathKind(path) == stkPathKind::File && ::unlink(path.fn_str()) == 0;
}

int LockFile(const wxString& path, bool mustCreate, bool& busy) {
    busy = false;
    // No O_TRUNC: stkRunFolder::Claim reads the size of an existing log to decide whether it must
    // be kept.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mustCreate ? O_EXCL : 0);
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
    // Asks the descriptor, not the path, so a rename of the file does not change the answer.
    if (handle < 0 || ::fstat(handle, &status) != 0) return -1;
    return static_cast<long long>(status.st_size);
}

#else

// Links are not told apart from what they name here.
stkPathKind GetPathKind(const wxString& path) {
    const wxString bare = WithoutTrailingSeparators(path);
    if (wxFileName::DirExists(bare)) return stkPathKind::Folder;
    if (wxFileName::FileExists(bare)) return stkPathKind::File;
    if (wxFileName::Exists(bare, wxFILE_EXISTS_ANY)) return stkPathKind::Other;
    return stkPathKind::Missing;
}

std::FILE* OpenFileForWriting(const wxString& path, bool mustCreate, wxString& reason) {
    std::FILE* stream = wxFopen(path, mustCreate ? "wbx" : "wb");
    if (!stream) reason = wxSysErrorMsgStr();
    return stream;
}

bool WriteWholly(std::FILE* stream, const char* data, size_t size, wxString& reason) {
    // The flush empties the stream's buffer, so a failed write shows here and not at a later
    // close.
    if (std::fwrite(data, 1, size, stream) == size && std::fflush(stream) == 0) return true;
    reason = wxSysErrorMsgStr();
    return false;
}

bool RemoveRegularFile(const wxString& path) {
    wxLogNull quiet;
    return GetPathKind(path) == stkPathKind::File && wxRemoveFile(path);
}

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
    // The destructor of wxFile closes what it holds; detaching lets the descriptor outlive the
    // object.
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
