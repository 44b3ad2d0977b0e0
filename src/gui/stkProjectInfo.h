#ifndef STK_PROJECT_INFO_H
#define STK_PROJECT_INFO_H

#include <wx/string.h>

// Who makes the program and where to reach them, as the windows show it (About window, Help
// menu). Settings of the build (STK_MAKER_NAME, STK_WEBSITE, STK_CONTACT_EMAIL, STK_SUPPORT_PAGE,
// STK_BUG_REPORT_PAGE, STK_SUGGESTION_PAGE in CMake), with neutral values by default.
wxString GetMakerName();
wxString GetWebsite();
wxString GetContactEmail();
// The web pages of the Help menu: support, bug report and suggestion.
wxString GetSupportPage();
wxString GetBugReportPage();
wxString GetSuggestionPage();

#endif
