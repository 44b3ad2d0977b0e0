#ifndef STK_LOG_GUI_H
#define STK_LOG_GUI_H

#include <wx/log.h>

// The window log target: shows fatal errors, errors and warnings in message boxes when the log is
// flushed (the framework does so when the application becomes idle); drops every other level.
class stkLogGui : public wxLogGui {
  public:
    // Shows the collected messages. Window thread only: called on any other thread (a run thread
    // flushing the log) it does nothing and the messages wait for the window thread.
    void Flush() override;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
};

#endif
