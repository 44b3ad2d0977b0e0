#ifndef STK_LOG_FILE_H
#define STK_LOG_FILE_H

#include <mutex>

#include <wx/log.h>

class wxFFile;

// The log target that writes into the run log file: one line per message, in the framework's
// default format ("%X: Error: ..."), flushed at once. Messages are delivered on the window thread
// while the run thread switches the file; one lock covers every write and every switch, so a
// message delivered before a switch lands in the old file, one delivered after it in the new file,
// and none reaches a closed file. Without a file, messages are dropped.
class stkLogFile : public wxLog {
  public:
    stkLogFile();
    ~stkLogFile() override;

    // Takes the open file (owned from now on) in place of the current one, which is closed.
    // Null closes the current file and leaves none. Any thread.
    void SetFile(wxFFile* file);

    // Flushes the file's stream. Any thread.
    void Flush() override;

  protected:
    void DoLogText(const wxString& msg) override;

  private:
    std::mutex m_lock;
    wxFFile* m_file;  // owned; guarded by m_lock
};

#endif
