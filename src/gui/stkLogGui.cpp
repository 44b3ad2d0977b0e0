#include "stkLogGui.h"

#include <wx/thread.h>

void stkLogGui::Flush() {
    if (!wxThread::IsMain()) return;
    wxLogGui::Flush();
}

void stkLogGui::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
    // wxLOG_FatalError, wxLOG_Error and wxLOG_Warning: the three most severe levels.
    if (level > wxLOG_Warning) return;
    wxLogGui::DoLogRecord(level, msg, info);
}
