#ifndef STK_LOG_H
#define STK_LOG_H

#include <vector>

#include <wx/log.h>
#include <wx/object.h>
#include <wx/string.h>

class wxFFile;
class wxLogChain;
class wxStopWatch;
class stkLogFile;

// The run log: once a run log file is attached, every message let through by the log level goes
// both to the target that was active before (the window log target) and to the file of the most
// recently started run.
//
// The program uses the one instance of GetInstance, made during static initialisation; other
// instances serve tests. Install, or else the first SetLogFile, makes the chain the active log
// target.
class stkLog : public wxObject {
  public:
    stkLog();
    // Closes the file and deletes the chain, which makes the target it forwarded to active again.
    ~stkLog() override;

    // Null only when its creation failed.
    static stkLog* GetInstance();
    // At the application's clean-up, on the window thread: flushes the log, deletes the instance,
    // then takes the active log target away and deletes it.
    static void DeleteInstance();

    // Makes the chain the active log target, in front of the target active now (the window log
    // target, or the console's), with no file yet; does nothing the second time. A program whose
    // run thread attaches the run logs calls it first, on the thread that delivers the messages:
    // the active target must never be replaced from a run thread while that thread logs, nor the
    // window log target flushed there. Without it the first SetLogFile does it.
    void Install();

    // Opens the file at the path in "w" mode (created, or emptied; a symbolic link at the path is
    // not followed) and makes it the run log in place of the current one, which is closed. False,
    // with the reason logged, when the file cannot be opened: no file is attached then. Any thread; two calls must not overlap (one run thread at a time). Called on
    // another thread than the window thread, the switch comes in the order of the messages: what
    // that thread (or any other) logged before goes to the previous file, what is logged after to
    // the new one, whenever the window thread delivers them.
    bool SetLogFile(const wxString& path);
    // Why a message could not be written into the current run log file (a full disk); empty when
    // every message delivered to it so far was written, or when there is no file. Any thread; a
    // message logged on another thread than the window thread is written once it is delivered.
    wxString GetWriteFailure() const;
    // Logs a message that the run log file alone receives: the target before the chain does not
    // show it (the caller shows it its own way). Any thread.
    static void LogToRunLogOnly(wxLogLevel level, const wxString& text);
    // Detaches and closes the current file, if any. Any thread (in the order of the messages, as
    // SetLogFile).
    void CloseFile();
    // On the window thread: flushes every target of the chain. On any other thread: flushes the
    // run log file only, never the window log target (which would show message boxes from that
    // thread). Does nothing before the chain exists.
    void Flush();

    // Applies a user log level: 1 errors only; 3 verbose messages too; any other value errors,
    // warnings and normal messages. Window thread.
    static void SetLogLevel(int userLevel);

  private:
    // Makes the file (owned from now on; null for none) the run log: at once on the window
    // thread, in the order of the messages on another.
    void AttachFile(wxFFile* file);

    wxLogChain* m_logChain;    // owned; the active log target from its creation (Install) on
    stkLogFile* m_fileTarget;  // borrowed: owned by m_logChain
    unsigned long m_fileNumber;  // the file target's number of the file attached last

    static stkLog* ms_instance;  // owned; deleted by DeleteInstance
};

// Holds the messages logged on one thread instead of passing them on, for work done ahead of
// time whose messages count only once the work is taken up: the thread that takes it up logs them
// then (Replay), in their order; work that is dropped drops its messages. While it lives it is the
// log target of the thread that made it, and of that thread alone.
class stkHeldMessages : public wxLog {
  public:
    struct Message {
        wxLogLevel level;
        wxString text;
    };

    stkHeldMessages();
    // Gives the thread its previous target back.
    ~stkHeldMessages() override;

    stkHeldMessages(const stkHeldMessages&) = delete;
    stkHeldMessages& operator=(const stkHeldMessages&) = delete;

    // The messages held so far, which are no longer held. The making thread.
    std::vector<Message> Take();
    // Logs the messages on the calling thread, as if they were logged there now.
    static void Replay(const std::vector<Message>& messages);

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    std::vector<Message> m_messages;
    wxLog* m_previous;  // borrowed: the thread's target before, usually none
};

// Opens the run log "Stavik.log" ("Stavik-chunk-%d.log" with the chunk number when the run is split
// into chunks) in the run folder, which is created with its parents when missing. The folder is
// expected to end with a path separator. False when the folder is a symbolic link or cannot be
// created (the previous file then stays attached), or the file cannot be opened.
bool InitLog(const wxString& folder, int chunksNb, int chunk);

// A run's duration split into a value and a unit ("h", "min", "s" or "ms"), as it is logged.
struct ProcessingTime {
    float value;
    wxString unit;
};
ProcessingTime SplitProcessingTime(long long milliseconds);

// Logs "Processing time: %.2f %s." for the time elapsed on the stopwatch, whole milliseconds.
void DisplayProcessingTime(const wxStopWatch& stopwatch);

#endif
