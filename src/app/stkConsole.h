#ifndef STK_CONSOLE_H
#define STK_CONSOLE_H

#include <cstdio>
#include <mutex>

#include <wx/string.h>

// The console of a batch run: messages, and a progress line, on the standard streams. Information
// goes to the output stream, warnings and errors to the error stream. On a terminal the progress
// line is one line redrawn in place (a carriage return, then an erase to the end of the line): it
// is erased before any message is written and drawn again after it, so that a message never lands
// inside it. Elsewhere (a pipe, a file) there is no progress line: progress comes as plain lines,
// written by whoever tells it. Every write is a whole line, flushed at once. Texts are written as
// UTF-8. Any thread: one lock covers every write.
class stkConsole {
  public:
    enum Kind { Information, Warning, Error };

    // The streams are borrowed. interactive: the output stream is a terminal that draws the
    // progress line (see IsTerminal).
    stkConsole(std::FILE* out, std::FILE* err, bool interactive);
    // Erases a progress line left on the terminal.
    ~stkConsole();

    stkConsole(const stkConsole&) = delete;
    stkConsole& operator=(const stkConsole&) = delete;

    // A terminal that understands the carriage return and the erase of a line: not a pipe nor a
    // file, and not a terminal of TERM=dumb.
    static bool IsTerminal(std::FILE* stream);

    // Errors only: information and warnings are dropped, and no progress line is drawn.
    void SetQuiet(bool quiet);
    bool IsQuiet() const;
    bool IsInteractive() const { return m_interactive; }

    // Writes a line (its line end is added).
    void WriteLine(const wxString& text, Kind kind = Information);
    // On a terminal: shows the text as the progress line, cut to the terminal's width. Elsewhere:
    // nothing.
    void ShowProgress(const wxString& text);
    // On a terminal: erases the progress line; the next message starts where it was.
    void ClearProgress();

  private:
    // Lock held.
    void EraseProgress();
    void DrawProgress();
    // Characters that fit on one line of the terminal.
    size_t Columns() const;

    mutable std::mutex m_lock;
    std::FILE* m_out;  // borrowed
    std::FILE* m_err;  // borrowed
    const bool m_interactive;
    bool m_quiet;
    wxString m_progress;   // the progress line to show; empty for none
    bool m_progressShown;  // the progress line is on the terminal
};

#endif
