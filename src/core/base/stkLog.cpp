#include "base/stkLog.h"

#include <cstdio>
#include <new>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>

#include "base/stkHelpers.h"
#include "base/stkLogFile.h"
#include "base/stkRunFolder.h"

// Made before the application object exists; the log must be reachable from its very start.
stkLog* stkLog::ms_instance = new (std::nothrow) stkLog();

namespace {

// Messages logged by other threads wait for the window thread. Delivering them before the file is
// switched puts them in the file of the run that logged them. Other threads cannot deliver them.
void DeliverQueuedMessages() {
    if (wxThread::IsMain()) wxLog::FlushActive();
}

}  // namespace

stkLog::stkLog() : m_logChain(nullptr), m_fileTarget(nullptr) {}

stkLog::~stkLog() {
    CloseFile();
    delete m_logChain;  // also deletes m_fileTarget
}

stkLog* stkLog::GetInstance() {
    return ms_instance;
}

void stkLog::DeleteInstance() {
    if (ms_instance) {
        wxLog::FlushActive();
        delete ms_instance;
        ms_instance = nullptr;
    }
    delete wxLog::SetActiveTarget(nullptr);
}

void stkLog::Install() {
    if (m_logChain) return;
    m_fileTarget = new stkLogFile();
    m_logChain = new wxLogChain(m_fileTarget);
}

bool stkLog::SetLogFile(const wxString& path) {
    DeliverQueuedMessages();

    wxFFile* file = new wxFFile();  // owned until handed to the file target
    if (!file->Open(path, "w")) {
        // The framework has logged why. The next run's messages must not go on into the previous
        // run's file.
        delete file;
        CloseFile();
        return false;
    }

    Install();
    m_fileTarget->SetFile(file);
    return true;
}

void stkLog::CloseFile() {
    DeliverQueuedMessages();
    if (m_fileTarget) m_fileTarget->SetFile(nullptr);
}

void stkLog::Flush() {
    if (!m_logChain) return;
    if (wxThread::IsMain()) {
        m_logChain->Flush();
    } else {
        m_fileTarget->Flush();
    }
}

void stkLog::SetLogLevel(int userLevel) {
    switch (userLevel) {
        case 1:
            wxLog::SetLogLevel(wxLOG_Error);
            break;
        case 3:
            // Verbose mode is never switched off again: the lower levels keep verbose messages out.
            wxLog::SetVerbose(true);
            wxLog::SetLogLevel(wxLOG_Info);
            break;
        default:
            wxLog::SetLogLevel(wxLOG_Message);
            break;
    }
}

bool InitLog(const wxString& folder, int chunksNb, int chunk) {
    const wxString name = stkRunFolder::GetLogFileName(chunksNb, chunk);

    if (!PathExists(folder) && !wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL)) {
        wxLogError(_("The path %s could not be created."), folder);
        return false;
    }

    stkLog* log = stkLog::GetInstance();
    if (!log) return false;
    return log->SetLogFile(folder + name);
}

ProcessingTime SplitProcessingTime(long long milliseconds) {
    const float t = static_cast<float>(milliseconds);
    if (t > 3600000.0f) return {t / 3600000.0f, "h"};
    if (t > 60000.0f) return {t / 60000.0f, "min"};
    if (t > 1000.0f) return {t / 1000.0f, "s"};
    return {t, "ms"};
}

void DisplayProcessingTime(const wxStopWatch& stopwatch) {
    // Sub-millisecond parts are dropped before the unit is chosen.
    const long long milliseconds = stopwatch.TimeInMicro().GetValue() / 1000;
    const ProcessingTime time = SplitProcessingTime(milliseconds);
    wxLogMessage(_("Processing time: %.2f %s."), static_cast<double>(time.value), time.unit);
}
