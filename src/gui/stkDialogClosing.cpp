/*
 * Builds the window that stands while the program waits for a run to end, and passes on the wish
 * to cancel that run. The button and the close box both end in OnCancelRun, which only queues an
 * event with the run id. The dialog itself changes when SetCancelling is called from outside: the
 * text is replaced and the button stays off from then on.
 */
#include "stkDialogClosing.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "runs/stkEvents.h"
#include "stkBitmaps.h"
#include "stkGuiHelpers.h"
#include "stkMainWindow.h"

// Without a parent, wxDIALOG_NO_PARENT keeps wxWidgets from taking the application's top window as
// one, and the dialog is centred on the screen instead.
stkDialogClosing::stkDialogClosing(wxWindow* parent, const wxString& runName, int runId, int progress)
    : wxDialog(parent, wxID_ANY, _("Closing Stavik"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | (parent ? 0 : wxDIALOG_NO_PARENT)),
      m_runName(runName),
      m_runId(runId),
      m_cancelling(false) {
    SetIcons(GetApplicationIcons());
    SetBackgroundColour(wxColour(255, 255, 255));
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    m_labelMessage = new wxStaticText(this, wxID_ANY, wxEmptyString);
    column->Add(m_labelMessage, 0, wxEXPAND | wxALL, 10);
    m_gaugeProgress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(360, -1));
    m_gaugeProgress->SetValue(progress);
    column->Add(m_gaugeProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_buttonCancel = new wxButton(this, wxID_ANY, _("Cancel the run"));
    column->Add(m_buttonCancel, 0, wxALIGN_RIGHT | wxALL, 10);
    // The text is set before the sizer is fitted, so that the window gets the width it needs.
    m_labelMessage->SetLabel(GetMessage());
    SetSizerAndFit(column);
    ApplyFontAndColour(this);
    Fit();
    if (parent) {
        CentreOnParent();
    } else {
        CentreOnScreen();
    }
    m_buttonCancel->Bind(wxEVT_BUTTON, &stkDialogClosing::OnCancelRun, this);
    Bind(wxEVT_CLOSE_WINDOW, &stkDialogClosing::OnClose, this);
    // Made last, once the dialog is complete; the other windows are enabled again when this member
    // is destroyed with the dialog.
    m_otherWindowsDisabled.reset(new wxWindowDisabler(this));
}

stkDialogClosing::~stkDialogClosing() {
    m_buttonCancel->Unbind(wxEVT_BUTTON, &stkDialogClosing::OnCancelRun, this);
}

wxString stkDialogClosing::GetMessage() const {
    if (m_cancelling) {
        return wxString::Format(_("The run \"%s\" is being cancelled; Stavik closes once it has stopped."), m_runName);
    }
    return wxString::Format(_("Stavik closes once the run \"%s\" has ended."), m_runName);
}

void stkDialogClosing::SetProgress(int percent) {
    m_gaugeProgress->SetValue(percent);
}

int stkDialogClosing::GetProgress() const {
    return m_gaugeProgress->GetValue();
}

void stkDialogClosing::SetCancelling() {
    // Repeated calls change nothing.
    if (m_cancelling) return;
    m_cancelling = true;
    m_labelMessage->SetLabel(GetMessage());
    m_buttonCancel->Disable();
    Layout();
    Fit();
}

void stkDialogClosing::OnCancelRun(wxCommandEvent& event) {
    wxCommandEvent* cancel = new wxCommandEvent(stkEVT_RUN_CANCEL, 0);  // owned by the queue
    cancel->SetInt(m_runId);
    QueueToMainWindow(cancel);
}

void stkDialogClosing::OnClose(wxCloseEvent& event) {
    // The dialog goes with the main window; its close box asks for the run's cancel.
    if (event.CanVeto()) event.Veto();
    // Until SetCancelling is called, each click on the close box queues another request;
    // afterwards none is queued.
    if (!m_cancelling) {
        // This event only satisfies the handler's signature; OnCancelRun reads nothing from it.
        wxCommandEvent click(wxEVT_BUTTON, m_buttonCancel->GetId());
        OnCancelRun(click);
    }
}
