#ifndef STK_CONSOLE_LOG_H
#define STK_CONSOLE_LOG_H

#include <wx/log.h>

class stkConsole;

// The log target of a program without its window: every message let through by the log level is
// written to the console as a whole line, in the framework's default format ("%X: Error: ..."):
// errors and warnings on the error stream, the others on the output stream. A message never lands
// in the middle of the console's progress line.
class stkConsoleLog : public wxLog {
  public:
    // The console is borrowed; it must outlive the target.
    explicit stkConsoleLog(stkConsole& console);

  protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;

  private:
    stkConsole& m_console;
};

#endif
