#include "base/stkLogFile.h"

#include <wx/ffile.h>
#include <wx/msgout.h>

stkLogFile::stkLogFile() : m_file(nullptr) {}

stkLogFile::~stkLogFile() {
    SetFile(nullptr);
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
