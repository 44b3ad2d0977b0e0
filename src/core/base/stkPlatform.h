#ifndef STK_PLATFORM_H
#define STK_PLATFORM_H

#include <cstddef>
#include <cstdio>

#include <wx/string.h>

// Where the program keeps its per-user files. The desktop platform's roaming application-data
// folder is, on this system, the XDG configuration folder ($XDG_CONFIG_HOME, else ~/.config).

// The roaming folder, ending with the path separator.
wxString GetUserRoamingFolder();
// The program's per-user data folder: the roaming folder's "Stavik" sub-folder, with a final separator.
wxString GetUserDataFolder();
// The user preferences file, "Stavik.ini" in the data folder.
wxString GetUserConfigFilePath();

// Creates one folder whose parent exists. False when anything of that name exists already (also
// when another process made it a moment ago) or the folder cannot be made; errno-style details
// are not logged.
bool MakeFolderExclusively(const wxString& path);

// What a path names, the last link of the path not followed: a path that is a symbolic link is
// a Link, whatever it points to (a dangling link too).
enum class stkPathKind { Missing, Folder, File, Link, Other };
stkPathKind GetPathKind(const wxString& path);

// Opens a file for writing, created when missing and emptied when it exists, or only created with
// `mustCreate`. A symbolic link at the path is never followed: the call then fails. Null on
// failure, with the system's reason in `reason`. The caller closes the stream.
std::FILE* OpenFileForWriting(const wxString& path, bool mustCreate, wxString& reason);
// Writes every byte to the stream's file at once, past its buffer (a stream of OpenFileForWriting
// is written through this alone). False with the system's reason when the file takes them not
// all (a full disk).
bool WriteWholly(std::FILE* stream, const char* data, size_t size, wxString& reason);
// Deletes a file that is a regular file; a link (not its target), a folder or anything else is left
// as it is. False when it is not a regular file or cannot be deleted.
bool RemoveRegularFile(const wxString& path);

// An exclusive lock on a file, held by this process until UnlockFile or until the process ends
// (however it ends). The file is created when missing, or only when missing with `mustCreate`;
// a symbolic link at the path is never followed (the call fails).
// Returns a handle, or -1 when the file cannot be opened or created; `busy` then tells whether
// the file exists and another holder has the lock (with `mustCreate`: whether the file exists).
// Where the platform has no such locks the file is opened without one.
int LockFile(const wxString& path, bool mustCreate, bool& busy);
void UnlockFile(int handle);
// The size of a locked file, or -1.
long long GetLockedFileSize(int handle);

#endif
