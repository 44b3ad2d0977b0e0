#include "base/stkLogFile.h"

#include <vector>

#include <wx/ffile.h>
#include <wx/msgout.h>

#include "base/stkPlatform.h"

namespace {

// A message as the framework's stream target writes it: its conversion, a line end added.
class stkLineEncoder : public wxMessageOutputStderr {
  public:
    wxCharBuffer Encode(const wxString& msg) { return PrepareForOutput(msg); }
};

}  // namespace

stkLogFile::stkLogFile() : m_file(nullptr), m_lastQueued(0), m_current(0) {}

stkLogFile::~stkLogFile() {
    SetFile(nullptr);
    for (auto& queued : m_queued) delete queued.second;
}

unsigned long stkLogFile::QueueFile(wxFFile* file) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queued[++m_lastQueued] = file;
    return m_lastQueued;
}

void stkLogFile::SwitchTo(unsigned long number) {
    std::vector<wxFFile*> closed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto queued = m_queued.begin(); queued != m_queued.end() && queued->first <= number;) {
            closed.push_back(m_file);
            m_file = queued->second;
            m_current = queued->first;
            m_writeFailure.clear();
            queued = m_queued.erase(queued);
        }
    }
    for (wxFFile* file : closed) delete file;
}

unsigned long stkLogFile::SetFile(wxFFile* file) {
    wxFFile* previous = nullptr;
    unsigned long number = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = m_file;
        m_file = file;
        number = m_current = ++m_lastQueued;
        m_writeFailure.clear();
    }
    // No write can reach the previous file any more: it was swapped out under the lock.
    delete previous;
    return number;
}

wxString stkLogFile::GetWriteFailure(unsigned long number) {
    std::lock_guard<std::mutex> guard(m_lock);
    return number == m_current ? m_writeFailure : wxString();
}

void stkLogFile::Flush() {
    wxLog::Flush();
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file) m_file->Flush();
}

void stkLogFile::DoLogText(const wxString& msg) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_file) return;
    // Each line reaches the file at once, past any buffer, so that a failure is known at once.
    const wxCharBuffer line = stkLineEncoder().Encode(msg);
    wxString reason;
    if (!WriteWholly(m_file->fp(), line.data(), line.length(), reason) && m_writeFailure.empty()) {
        m_writeFailure = reason;
    }
}

wxString stkLogFile::GetFileName(int chunksNb, int chunk) {
    if (chunksNb > 1) return wxString::Format("Stavik-chunk-%d.log", chunk);
    return "Stavik.log";
}
