#include "DialogAnswerer.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace stktest {

DialogAnswerer::DialogAnswerer(int answer) : m_answer(answer) {
    Register();
}

DialogAnswerer::~DialogAnswerer() {
    Unregister();
}

int DialogAnswerer::Enter(wxDialog* dialog) {
    Shown shown;
    shown.caption = dialog->GetTitle().utf8_string();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) shown.message = box->GetMessage().utf8_string();
    m_shown.push_back(shown);
    return m_answer;
}

}  // namespace stktest
