/*
 * Hooks wxWidgets' modal dialogs so that each gets a scripted button code at once, with its
 * caption and message recorded.
 */
#include "DialogAnswerer.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace stktest {

DialogAnswerer::DialogAnswerer(int answer) : m_answers(1, answer) {
    Register();
}

DialogAnswerer::DialogAnswerer(const std::vector<int>& answers) : m_answers(answers) {
    if (m_answers.empty()) m_answers.push_back(wxID_OK);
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
    // The dialog just recorded is counted: with two answers the first dialog takes index 0, the
    // second and third index 1.
    return m_answers[std::min(m_shown.size(), m_answers.size()) - 1];
}

}  // namespace stktest
