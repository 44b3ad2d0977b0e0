/*
 * Fills the version labels of the base layout and turns its two buttons into modal return codes,
 * so the dialog has to be shown with ShowModal.
 */
#include "stkDialogUpdate.h"

#include <wx/intl.h>
#include <wx/stattext.h>

#include "base/stkHelpers.h"
#include "stkGuiHelpers.h"
#include "stkUpdateChecker.h"

stkDialogUpdate::stkDialogUpdate(wxWindow* parent)
    : stkDialogUpdateBase(parent, wxID_ANY, _("Update available"), wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE) {
    m_labelYourVersion->SetLabel(GetVersion());
    const stkUpdateChecker* checker = GetUpdateChecker();
    // Without an update checker the new version is shown as empty text.
    m_labelNewVersion->SetLabel(checker ? checker->GetNewVersion() : wxString());
    ApplyFontAndColour(this);
    Layout();
    Fit();
}

void stkDialogUpdate::OnCancel(wxCommandEvent& event) {
    EndModal(wxID_CANCEL);
}

void stkDialogUpdate::OnUpdateNow(wxCommandEvent& event) {
    EndModal(wxID_OK);
}
