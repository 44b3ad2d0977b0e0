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
#include "base/stkPlatform.h"

// Made before the application object exists; the log must be reachable from its very start.
stkLog* stkLog::ms_instance = new (std::nothrow) stkLog();

namespace {

// Messages logged by other threads wait for the window thread. Delivering them before the file is
// switched puts them in the file of the run that logged them. Other threads cannot deliver them.
void DeliverQueuedMessages() {
    if (wxThread::IsMain()) wxLog::FlushActive();
}

// The key of a switch record: the number under which the new file waits in the file target.
const char* const kSwitchKey = "stk.run_log_switch";

// The key of a record that only the run log file receives.
const char* const kRunLogOnlyKey = "stk.run_log_only";

// The chain in front of the window log target. A switch record changes the run log file where it
// stands among the messages, and is shown to no target; a record for the run log alone is not shown
// by the target before the chain.
class stkLogChain : public wxLogChain {
  public:
    explicit stkLogChain(stkLogFile* file) : wxLogChain(file), m_file(file) {}

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        wxUIntPtr number = 0;
        if (info.GetNumValue(kSwitchKey, &number)) {
            m_file->SwitchTo(static_cast<unsigned long>(number));
            return;
        }
        if (info.GetNumValue(kRunLogOnlyKey, &number)) {
            m_file->LogRecord(level, msg, info);
            return;
        }
        wxLogChain::DoLogRecord(level, msg, info);
    }

  private:
    stkLogFile* m_file;  // borrowed: owned by the chain
};

}  // namespace

stkLog::stkLog() : m_logChain(nullptr), m_fileTarget(nullptr), m_fileNumber(0) {}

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
    m_logChain = new stkLogChain(m_fileTarget);
}

bool stkLog::SetLogFile(const wxString& path) {
    DeliverQueuedMessages();
    Install();

    // A link at the path is not followed: the run log is written where the run put it, nowhere else.
    wxString reason;
    std::FILE* stream = OpenFileForWriting(path, false, reason);
    const bool opened = stream != nullptr;
    wxFFile* file = nullptr;  // owned until handed to the file target
    if (opened) {
        file = new wxFFile(stream);
    } else {
        // The next run's messages must not go on into the previous run's file.
        wxLogError(_("The run log %s could not be opened: %s."), path, reason);
    }

    AttachFile(file);
    return opened;
}

void stkLog::AttachFile(wxFFile* file) {
    // Messages reach the file only through the chain: while another target stands in front of it
    // (a test's), there is no order to keep.
    if (wxThread::IsMain() || wxLog::GetActiveTarget() != m_logChain) {
        m_fileNumber = m_fileTarget->SetFile(file);
        return;
    }
    // Behind the messages logged so far on every thread but the window thread, which the window
    // thread has still to deliver, in the order they were logged (wxLog::OnLog takes the record
    // as it is, whatever the log level).
    wxLogRecordInfo info(__FILE__, __LINE__, __func__, nullptr);
    m_fileNumber = m_fileTarget->QueueFile(file);
    info.StoreValue(kSwitchKey, static_cast<wxUIntPtr>(m_fileNumber));
    wxLog::OnLog(wxLOG_Info, wxString(), info);
}

wxString stkLog::GetWriteFailure() const {
    return m_fileTarget ? m_fileTarget->GetWriteFailure(m_fileNumber) : wxString();
}

stkHeldMessages::stkHeldMessages() : m_previous(wxLog::SetThreadActiveTarget(this)) {}

stkHeldMessages::~stkHeldMessages() {
    wxLog::SetThreadActiveTarget(m_previous);
}

std::vector<stkHeldMessages::Message> stkHeldMessages::Take() {
    std::vector<Message> messages;
    messages.swap(m_messages);
    return messages;
}

void stkHeldMessages::Replay(const std::vector<Message>& messages) {
    for (const Message& message : messages) wxLogGeneric(message.level, "%s", message.text);
}

void stkHeldMessages::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& /*info*/) {
    m_messages.push_back(Message{level, msg});
}

void stkLog::LogToRunLogOnly(wxLogLevel level, const wxString& text) {
    wxLogRecordInfo info(__FILE__, __LINE__, __func__, nullptr);
    info.StoreValue(kRunLogOnlyKey, static_cast<wxUIntPtr>(1));
    if (wxLog::IsLevelEnabled(level, wxASCII_STR(info.component))) wxLog::OnLog(level, text, info);
}

void stkLog::CloseFile() {
    DeliverQueuedMessages();
    if (m_fileTarget) AttachFile(nullptr);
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
    const wxString name = stkLogFile::GetFileName(chunksNb, chunk);

    if (GetPathKind(folder) == stkPathKind::Link) {
        wxLogError(_("The run folder %s is a symbolic link: a run never writes through a link it did not make."),
                   folder);
        return false;
    }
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
