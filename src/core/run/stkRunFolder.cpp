#include "run/stkRunFolder.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/textfile.h>

#include "base/stkHelpers.h"
#include "base/stkLogFile.h"
#include "params/stkOutputTypes.h"
#include "params/stkParameters.h"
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
    return parameters.GetRunOutputDir() + stkLogFile::GetFileName(parameters.chunksNb, parameters.chunk);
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

// The line of a run log that says the run completed: the run logs it once every final file has
// its name.
bool LogSaysCompleted(const wxString& logPath) {
    if (GetPathKind(logPath) != stkPathKind::File) return false;
    wxTextFile log;
    wxLogNull quiet;
    // Read as it was written, whatever the encoding of the locale.
    if (!log.Open(logPath, wxConvWhateverWorks)) return false;
    const wxString marks[] = {wxString("Calculation over."), wxGetTranslation("Calculation over.")};
    for (wxString line = log.GetFirstLine(); !log.Eof(); line = log.GetNextLine()) {
        for (const wxString& mark : marks) {
            if (line == mark || line.EndsWith(": " + mark)) return true;
        }
    }
    return false;
}

// What a name in the run folder is to the run of the parameter set.
enum class stkEntryRole {
    Log,           // the run's log
    KeptLog,       // the log of an earlier attempt, kept under its time
    Leftover,      // what an earlier attempt left: its parameter file, temporary outputs, regridded inputs
    Final,         // a final output of the run's names
    ChunkStudy,    // the parameter file of another chunk of the job
    OnePieceRun,   // a file of a run that is not split into chunks, in the folder of a chunk
    OtherChunk,    // anything else in the folder of a chunk: the other chunks'
    Foreign,       // anything else: not made by a run of this name
};

stkEntryRole GetEntryRole(const stkParameters& parameters, const wxString& name) {
    const bool chunked = parameters.chunksNb > 1;
    const wxString logName = stkLogFile::GetFileName(parameters.chunksNb, parameters.chunk);
    const wxString parameterName = stkRunFolder::GetParameterFileName(parameters.chunksNb, parameters.chunk);
    if (name == logName) return stkEntryRole::Log;
    const stkOutputFileKind kind = ClassifyOutputFile(wxFileName(parameters.GetOutputBasePath()).GetFullName(), name);
    if (kind == stkOutputFileKind::Final) return stkEntryRole::Final;
    if (kind == stkOutputFileKind::Temporary || name.StartsWith(parameterName)) return stkEntryRole::Leftover;
    if (chunked) {
        const wxString onePieceParameters = stkRunFolder::GetParameterFileName(1, 1);
        if (name == stkLogFile::GetFileName(1, 1) || name.StartsWith(onePieceParameters) ||
            ClassifyOutputFile(parameters.runName, name) != stkOutputFileKind::None) {
            return stkEntryRole::OnePieceRun;
        }
        wxString number;
        if (name.StartsWith("Stavik parameters-chunk-", &number) && number.EndsWith(".ini", &number) &&
            number.IsNumber()) {
            return stkEntryRole::ChunkStudy;
        }
        // The folder is shared with the other chunks: what is not this chunk's is theirs.
        return stkEntryRole::OtherChunk;
    }
    if (name.StartsWith(wxFileName(logName).GetName() + "_") && name.EndsWith(".log")) return stkEntryRole::KeptLog;
    if (IsRegriddedCopy(parameters, name)) return stkEntryRole::Leftover;
    return stkEntryRole::Foreign;
}

// What an existing run folder holds that the run of the parameter set must act on.
struct FolderContent {
    std::vector<wxString> leftovers;  // files of an earlier attempt: deleted (the logs stay)
    size_t partialResults = 0;        // of the leftovers, final files of an attempt that did not complete
};

void ReportTaken(const stkParameters& parameters) {
    const wxString runDir = parameters.GetRunOutputDir();
    if (parameters.chunksNb > 1) {
        wxLogError(_("The path %s already holds the final outputs of chunk %d."), runDir, parameters.chunk);
    } else {
        wxLogError(_("The path %s already exists"), runDir);
    }
}

// The other chunks of the job computed the same study: their parameter file holds the entries this
// chunk's will hold. Logs why not.
bool IsSameStudy(const stkParameters& parameters, const wxString& otherFile) {
    stkParameters mine = parameters;
    mine.MakePathsAbsolute();
    // The settings this chunk leaves to the preferences are those it will run with and write.
    mine.FillProcessingFromPreferences();
    stkParameters theirs = mine;
    std::vector<std::pair<wxString, wxString>> ours;
    std::vector<std::pair<wxString, wxString>> others;
    bool read = false;
    {
        wxLogNull quiet;
        read = mine.GetFileEntries(ours) && theirs.LoadFromFile(otherFile) && theirs.GetFileEntries(others);
    }
    wxString differs;
    if (!read) differs = _("it cannot be read");
    for (size_t i = 0; read && differs.empty() && i < std::max(ours.size(), others.size()); ++i) {
        if (i >= ours.size()) differs = others[i].first;
        if (differs.empty() && (i >= others.size() || others[i] != ours[i])) differs = ours[i].first;
    }
    if (differs.empty()) return true;
    wxLogError(_("The path %s holds the chunks of another study: its parameter file %s differs from this run's "
                 "parameters (%s). The chunks of a job share a folder only when their parameters are the same."),
               parameters.GetRunOutputDir(), otherFile, differs);
    return false;
}

// The decision once every name was seen: final files are there. They are a result when the run's
// log says the run completed (or when there is no log: then they were not made by a run of this
// name); else an attempt was killed while it gave them their names, and they go with it.
bool ExamineFinalFiles(const stkParameters& parameters, const std::vector<wxString>& finals, FolderContent& content) {
    if (finals.empty()) return true;
    const wxString logPath = LogPath(parameters);
    if (GetPathKind(logPath) != stkPathKind::File || LogSaysCompleted(logPath)) {
        ReportTaken(parameters);
        return false;
    }
    content.leftovers.insert(content.leftovers.end(), finals.begin(), finals.end());
    content.partialResults = finals.size();
    return true;
}

// Looks at what an existing run folder holds. True when the run may take it over; `content` then
// names the files of an earlier attempt that go (the logs stay). Logs the refusal. Nothing found
// there is followed when it is a symbolic link: a link among the run's names is refused.
bool Examine(const stkParameters& parameters, FolderContent& content) {
    content = FolderContent();
    const wxString runDir = parameters.GetRunOutputDir();
    wxDir folder;
    {
        wxLogNull quiet;
        if (!folder.Open(runDir)) {
            wxLogError(_("The path %s already exists"), runDir);
            return false;
        }
    }
    std::vector<wxString> finals;
    std::vector<wxString> otherStudies;
    wxString name;
    for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = folder.GetNext(&name)) {
        const stkEntryRole role = GetEntryRole(parameters, name);
        if (role == stkEntryRole::OtherChunk) continue;
        const stkPathKind kind = GetPathKind(runDir + name);
        if (kind == stkPathKind::Link) {
            wxLogError(_("The run folder %s holds a symbolic link, %s: a run never writes through a link it did "
                         "not make."),
                       runDir, name);
            return false;
        }
        if (role == stkEntryRole::OnePieceRun) {
            wxLogError(_("The path %s holds a run that is not split into chunks: the chunks of a job need a folder "
                         "of their own."),
                       runDir);
            return false;
        }
        if (kind != stkPathKind::File || role == stkEntryRole::Foreign) {
            wxLogError(_("The path %s already exists"), runDir);
            return false;
        }
        if (role == stkEntryRole::Leftover) content.leftovers.push_back(name);
        if (role == stkEntryRole::Final) finals.push_back(name);
        if (role == stkEntryRole::ChunkStudy) otherStudies.push_back(runDir + name);
    }
    for (const wxString& other : otherStudies) {
        if (!IsSameStudy(parameters, other)) return false;
    }
    return ExamineFinalFiles(parameters, finals, content);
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

namespace {

// A run folder that exists already may be taken over only when it is a folder itself: a link is
// never followed, whatever it points to. Logs why not.
bool IsFolderToExamine(const wxString& runDir) {
    switch (GetPathKind(runDir)) {
        case stkPathKind::Folder:
            return true;
        case stkPathKind::Link:
            wxLogError(_("The run folder %s is a symbolic link: a run never writes through a link it did not make."),
                       runDir);
            return false;
        case stkPathKind::Missing:
            wxLogError(_("The path %s could not be created."), runDir);
            return false;
        default:
            wxLogError(_("The path %s already exists"), runDir);
            return false;
    }
}

// Takes over the folder of an earlier attempt, under the claim (`handle`, which may move to a new
// log): the earlier log is kept under its time (noted in `claimed`), what the attempt left is deleted. Logs why not and
// gives the claim up on failure.
bool TakeOver(const stkParameters& parameters, const FolderContent& content, int& handle, Claimed& claimed) {
    const wxString runDir = parameters.GetRunOutputDir();
    const wxString logPath = LogPath(parameters);
    if (GetLockedFileSize(handle) > 0) {
        // The earlier run's log stays, under its time; the claim moves to a new, empty log.
        const wxString kept = KeptLogPath(logPath);
        if (wxRename(logPath, kept) != 0) {
            wxLogError(_("The run log %s could not be kept as %s."), logPath, kept);
            UnlockFile(handle);
            return false;
        }
        bool busy = false;
        const int fresh = LockFile(logPath, true, busy);
        UnlockFile(handle);
        handle = fresh;
        if (fresh < 0) {
            ReportLockFailure(busy, runDir, logPath);
            return false;
        }
        claimed.madeLog = true;
        claimed.keptLog = kept;
    }
    if (content.partialResults > 0) {
        wxLogWarning(_("The run folder %s holds %d final files of a run that did not complete (its log does not say "
                       "that the calculation was over): they are deleted and the run starts again."),
                     runDir, static_cast<int>(content.partialResults));
    }
    for (const wxString& leftover : content.leftovers) {
        // Only a regular file goes: a link put there meanwhile stays, and so does what it points to.
        if (!RemoveRegularFile(runDir + leftover)) {
            wxLogError(_("The file %s left by an earlier run could not be deleted."), runDir + leftover);
            UnlockFile(handle);
            return false;
        }
    }
    return true;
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
    FolderContent content;
    if (!created && (!IsFolderToExamine(runDir) || !Examine(parameters, content))) return false;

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
        if (!Examine(parameters, content)) {
            UnlockFile(handle);
            return false;
        }
        if (!TakeOver(parameters, content, handle, claimed)) return false;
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

wxString stkRunFolder::GetParameterFileName(int chunksNb, int chunk) {
    if (chunksNb > 1) return wxString::Format("Stavik parameters-chunk-%d.ini", chunk);
    return "Stavik parameters.ini";
}

void stkRunFolder::SetRaceHookForTests(std::function<void()> hook) {
    RaceHook() = std::move(hook);
}
