#include "base/stkRunFolder.h"

#include <map>
#include <mutex>
#include <vector>

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkHelpers.h"
#include "base/stkOutputTypes.h"
#include "base/stkParameters.h"
#include "base/stkPlatform.h"

namespace {

std::mutex& ClaimsLock() {
    static std::mutex lock;
    return lock;
}

// A claim held by this process, and what taking it made.
struct Claimed {
    int handle = -1;       // the lock on the run log
    bool madeFolder = false;
    bool madeLog = false;  // the run log did not exist before the claim
    wxString keptLog;      // where the earlier run's log went; empty when it did not move
};

// The claims held by this process, by the run log's path.
std::map<wxString, Claimed>& Claims() {
    static std::map<wxString, Claimed> claims;
    return claims;
}

std::function<void()>& RaceHook() {
    static std::function<void()> hook;
    return hook;
}

wxString LogPath(const stkParameters& parameters) {
    return parameters.GetRunOutputDir() + stkRunFolder::GetLogFileName(parameters.chunksNb, parameters.chunk);
}

// The name under which an earlier run's log is kept: "<log name>_<its time>.log".
wxString KeptLogPath(const wxString& logPath) {
    const wxFileName log(logPath);
    wxDateTime modified;
    if (!log.GetTimes(nullptr, &modified, nullptr)) modified = wxDateTime::Now();
    const wxString stem = log.GetPathWithSep() + log.GetName() + "_" + modified.Format("%Y-%m-%d_%H%M%S");
    wxString kept = stem + ".log";
    for (int n = 2; PathExists(kept); ++n) kept = stem + wxString::Format("-%d", n) + ".log";
    return kept;
}

// The names of the regridded copies of the run's inputs, which a run makes in its folder.
std::vector<wxString> RegriddedNames(const stkParameters& parameters) {
    std::vector<wxString> names;
    for (const wxString& input : {parameters.sourcesPath, parameters.reachAnglesPath}) {
        if (!input.empty()) names.push_back(wxFileName(input).GetName() + "-regridded.tif");
    }
    return names;
}

bool IsRegriddedCopy(const stkParameters& parameters, const wxString& name) {
    for (const wxString& regridded : RegriddedNames(parameters)) {
        if (name == regridded || name == regridded + ".aux.xml") return true;
    }
    return false;
}

// Looks at what an existing run folder holds. True when the run may take it over; `leftovers`
// then names the files of an earlier attempt that go (the logs stay). Logs the refusal.
bool Examine(const stkParameters& parameters, std::vector<wxString>& leftovers) {
    leftovers.clear();
    const wxString runDir = parameters.GetRunOutputDir();
    const bool chunked = parameters.chunksNb > 1;
    const wxString baseName = wxFileName(parameters.GetOutputBasePath()).GetFullName();
    const wxString logName = stkRunFolder::GetLogFileName(parameters.chunksNb, parameters.chunk);
    const wxString logStem = wxFileName(logName).GetName() + "_";
    const wxString parameterName = stkRunFolder::GetParameterFileName(parameters.chunksNb, parameters.chunk);

    wxDir folder;
    {
        wxLogNull quiet;
        if (!folder.Open(runDir)) {
            wxLogError(_("The path %s already exists"), runDir);
            return false;
        }
    }
    wxString name;
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = folder.GetNext(&name)) {
        const stkOutputFileKind kind = ClassifyOutputFile(baseName, name);
        if (kind == stkOutputFileKind::Final) {
            if (chunked) {
                wxLogError(_("The path %s already holds the final outputs of chunk %d."), runDir, parameters.chunk);
            } else {
                wxLogError(_("The path %s already exists"), runDir);
            }
            return false;
        }
        const bool isFile = wxFileName::FileExists(runDir + name);
        if (isFile && (kind == stkOutputFileKind::Temporary || name.StartsWith(parameterName))) {
            leftovers.push_back(name);
            continue;
        }
        // The folder is shared with the other chunks: what is not this chunk's is theirs.
        if (chunked) continue;
        if (isFile && (name == logName || (name.StartsWith(logStem) && name.EndsWith(".log")))) continue;
        if (isFile && IsRegriddedCopy(parameters, name)) {
            leftovers.push_back(name);
            continue;
        }
        // Anything else was not made by a run of this name, or not by a run that failed.
        wxLogError(_("The path %s already exists"), runDir);
        return false;
    }
    return true;
}

// The run log could not be locked: another run holds it (a run of that name is running), or the
// file cannot be made.
void ReportLockFailure(bool busy, const wxString& runDir, const wxString& logPath) {
    if (busy) {
        wxLogError(_("The path %s already exists"), runDir);
    } else {
        wxLogError(_("The run log %s could not be created."), logPath);
    }
}

}  // namespace

bool stkRunFolder::Claim(const stkParameters& parameters) {
    const wxString runDir = parameters.GetRunOutputDir();

    wxFileName parent = wxFileName::DirName(runDir);
    parent.RemoveLastDir();
    if (parent.GetDirCount() > 0 && !parent.DirExists() && !parent.Mkdir(0777, wxPATH_MKDIR_FULL)) {
        wxLogError(_("The path %s could not be created."), runDir);
        return false;
    }

    if (RaceHook()) RaceHook()();
    // Made exclusively: of two runs of one name started together, one makes the folder and the
    // other finds it made.
    const bool created = MakeFolderExclusively(runDir);
    std::vector<wxString> leftovers;
    if (!created) {
        if (!wxFileName::DirExists(runDir)) {
            if (PathExists(runDir)) {
                wxLogError(_("The path %s already exists"), runDir);
            } else {
                wxLogError(_("The path %s could not be created."), runDir);
            }
            return false;
        }
        if (!Examine(parameters, leftovers)) return false;
    }

    const wxString logPath = LogPath(parameters);
    Claimed claimed;
    claimed.madeFolder = created;
    claimed.madeLog = !PathExists(logPath);
    bool busy = false;
    int handle = LockFile(logPath, false, busy);
    if (handle < 0) {
        ReportLockFailure(busy, runDir, logPath);
        return false;
    }

    if (!created) {
        // Under the claim, once more: the run that held it a moment ago may have completed.
        if (!Examine(parameters, leftovers)) {
            UnlockFile(handle);
            return false;
        }
        if (GetLockedFileSize(handle) > 0) {
            // The earlier run's log stays, under its time; the claim moves to a new, empty log.
            const wxString kept = KeptLogPath(logPath);
            if (wxRename(logPath, kept) != 0) {
                wxLogError(_("The run log %s could not be kept as %s."), logPath, kept);
                UnlockFile(handle);
                return false;
            }
            const int fresh = LockFile(logPath, true, busy);
            UnlockFile(handle);
            if (fresh < 0) {
                ReportLockFailure(busy, runDir, logPath);
                return false;
            }
            handle = fresh;
            claimed.madeLog = true;
            claimed.keptLog = kept;
        }
        for (const wxString& leftover : leftovers) {
            if (!wxRemoveFile(runDir + leftover)) {
                wxLogError(_("The file %s left by an earlier run could not be deleted."), runDir + leftover);
                UnlockFile(handle);
                return false;
            }
        }
    }

    claimed.handle = handle;
    std::lock_guard<std::mutex> guard(ClaimsLock());
    std::map<wxString, Claimed>::iterator previous = Claims().find(logPath);
    if (previous != Claims().end()) UnlockFile(previous->second.handle);
    Claims()[logPath] = claimed;
    return true;
}

void stkRunFolder::Release(const stkParameters& parameters) {
    std::lock_guard<std::mutex> guard(ClaimsLock());
    std::map<wxString, Claimed>::iterator claim = Claims().find(LogPath(parameters));
    if (claim == Claims().end()) return;
    UnlockFile(claim->second.handle);
    Claims().erase(claim);
}

void stkRunFolder::Abandon(const stkParameters& parameters) {
    const wxString logPath = LogPath(parameters);
    std::lock_guard<std::mutex> guard(ClaimsLock());
    std::map<wxString, Claimed>::iterator claim = Claims().find(logPath);
    if (claim == Claims().end()) return;
    const Claimed claimed = claim->second;
    Claims().erase(claim);
    // Still under the lock: no run of that name can take the folder meanwhile. A log that holds
    // something was written by a run after all, and stays.
    if (claimed.madeLog && GetLockedFileSize(claimed.handle) == 0) {
        wxLogNull quiet;
        wxRemoveFile(logPath);
        if (!claimed.keptLog.empty()) wxRename(claimed.keptLog, logPath);
    }
    UnlockFile(claimed.handle);
    if (claimed.madeFolder) {
        wxLogNull quiet;
        wxFileName::Rmdir(parameters.GetRunOutputDir());
    }
}

bool stkRunFolder::IsClaimed(const stkParameters& parameters) {
    std::lock_guard<std::mutex> guard(ClaimsLock());
    return Claims().count(LogPath(parameters)) > 0;
}

wxString stkRunFolder::GetLogFileName(int chunksNb, int chunk) {
    if (chunksNb > 1) return wxString::Format("Stavik-chunk-%d.log", chunk);
    return "Stavik.log";
}

wxString stkRunFolder::GetParameterFileName(int chunksNb, int chunk) {
    if (chunksNb > 1) return wxString::Format("Stavik parameters-chunk-%d.ini", chunk);
    return "Stavik parameters.ini";
}

void stkRunFolder::SetRaceHookForTests(std::function<void()> hook) {
    RaceHook() = std::move(hook);
}
