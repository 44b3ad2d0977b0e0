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
