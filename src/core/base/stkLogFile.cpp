#include "base/stkLogFile.h"

#include <vector>

#include <wx/ffile.h>
#include <wx/msgout.h>

stkLogFile::stkLogFile() : m_file(nullptr), m_lastQueued(0) {}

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
            queued = m_queued.erase(queued);
        }
    }
    for (wxFFile* file : closed) delete file;
}

void stkLogFile::SetFile(wxFFile* file) {
    wxFFile* previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = m_file;
        m_file = file;
    }
    // No write can reach the previous file any more: it was swapped out under the lock.
    delete previous;
}

void stkLogFile::Flush() {
    wxLog::Flush();
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file) m_file->Flush();
}

void stkLogFile::DoLogText(const wxString& msg) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_file) return;
    // The conversion and line ending of the framework's stream target, which also flushes each line.
    wxMessageOutputStderr(m_file->fp()).Output(msg);
}
