#ifndef STK_LOG_FILE_H
#define STK_LOG_FILE_H

#include <map>
#include <mutex>

#include <wx/log.h>

class wxFFile;

// The log target that writes into the run log file: one line per message, in the framework's
// default format ("%X: Error: ..."), flushed at once. Messages are delivered on the window thread
// while the run thread switches the file; one lock covers every write and every switch, so a
// message delivered before a switch lands in the old file, one delivered after it in the new file,
// and none reaches a closed file. Without a file, messages are dropped.
//
// A run thread's own messages reach the log only when the window thread delivers them, in the
// order they were logged. A run thread therefore does not switch the file itself: it hands the
// new file over (QueueFile) and logs a switch record behind the messages it logged before; the
// switch happens when that record is delivered (SwitchTo).
//
// A line that the file does not take whole (a full disk) is remembered with the system's reason
// until the file is switched: a run whose log could not be written must not pass for one that was.
class stkLogFile : public wxLog {
  public:
    stkLogFile();
    ~stkLogFile() override;

    // The name of a run's log in its run folder: "Stavik.log", or "Stavik-chunk-%d.log" when the
    // run is split into chunks.
    static wxString GetFileName(int chunksNb, int chunk);

    // Takes the file (owned from now on; opened with OpenFileForWriting, base/stkPlatform.h) in
    // place of the current one, which is closed. Null closes the current file and leaves none.
    // Returns the number that names the file from now on. Any thread.
    unsigned long SetFile(wxFFile* file);

    // Flushes the file's stream. Any thread.
    void Flush() override;

    // Keeps the open file (owned from now on; null for none) until SwitchTo is called with the
    // number returned. Any thread.
    unsigned long QueueFile(wxFFile* file);
    // Makes the file queued under that number the current one (the files queued before it are
    // closed on the way). Any thread.
    void SwitchTo(unsigned long number);

    // Why a line could not be written into the file of that number (of SetFile or QueueFile);
    // empty when every line was written, or while the file is not the current one. Any thread.
    wxString GetWriteFailure(unsigned long number);

  protected:
    void DoLogText(const wxString& msg) override;

  private:
    std::mutex m_lock;
    wxFFile* m_file;  // owned; guarded by m_lock
    std::map<unsigned long, wxFFile*> m_queued;  // owned; guarded by m_lock
    unsigned long m_lastQueued;                  // guarded by m_lock
    unsigned long m_current;                     // the number of m_file; guarded by m_lock
    wxString m_writeFailure;                     // of m_file; guarded by m_lock
};

#endif
