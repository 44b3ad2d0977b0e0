/*
 * Each function converts a string constant of the build from UTF-8 on each call, so accented
 * letters survive whatever the system's locale.
 */
#include "stkProjectInfo.h"

wxString GetMakerName() {
    return wxString::FromUTF8(STK_MAKER_NAME);
}

wxString GetWebsite() {
    return wxString::FromUTF8(STK_WEBSITE);
}

wxString GetContactEmail() {
    return wxString::FromUTF8(STK_CONTACT_EMAIL);
}

wxString GetSupportPage() {
    return wxString::FromUTF8(STK_SUPPORT_PAGE);
}

wxString GetBugReportPage() {
    return wxString::FromUTF8(STK_BUG_REPORT_PAGE);
}

wxString GetSuggestionPage() {
    return wxString::FromUTF8(STK_SUGGESTION_PAGE);
}
