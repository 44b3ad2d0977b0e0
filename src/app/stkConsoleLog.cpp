#include "stkConsoleLog.h"

#include "stkConsole.h"

stkConsoleLog::stkConsoleLog(stkConsole& console) : m_console(console) {}

void stkConsoleLog::DoLogTextAtLevel(wxLogLevel level, const wxString& text) {
    stkConsole::Kind kind = stkConsole::Information;
    if (level <= wxLOG_Error) {
        kind = stkConsole::Error;
    } else if (level == wxLOG_Warning) {
        kind = stkConsole::Warning;
    }
    // The console writes whole lines: a message's own line ends would leave empty ones.
    wxString line = text;
    while (line.EndsWith("\n")) line.RemoveLast();
    m_console.WriteLine(line, kind);
}
