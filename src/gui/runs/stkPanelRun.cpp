/*
 * Shows one run's state on the controls of the base panel and turns clicks into queued events
 * carrying m_runId. A click changes nothing on the panel itself; the pictures follow only when
 * SetRunning or SetPaused is called.
 */
#include "runs/stkPanelRun.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "runs/stkEvents.h"
#include "stkBitmaps.h"
#include "stkGuiHelpers.h"
#include "stkMainWindow.h"

namespace {

// A null picture leaves the button as it is.
void SetButtonPicture(wxBitmapButton* button, const wxBitmap* picture) {
    if (!picture) return;
    button->SetBitmap(*picture, wxLEFT);
}

void QueueRunCommand(wxEventType type, int runId) {
    wxCommandEvent* event = new wxCommandEvent(type, 0);  // owned by the queue
    event->SetInt(runId);
    QueueToMainWindow(event);
}

}  // namespace

stkPanelRun::stkPanelRun(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
    : stkPanelJobBase(parent, id, pos, size, style, name), m_runId(-1) {
    SetButtonPicture(m_buttonCancel, g_bitmapCancel);
    // A run still waiting has nothing to pause; SetRunning or SetPaused enables the button.
    m_buttonPauseResume->Disable();
    // Called before the status line gets its grey, so that the grey is the last colour set.
    ApplyFontAndColour(this);
    // Lighter than the program's text: it tells the details.
    m_labelStatus->SetForegroundColour(wxColour(125, 125, 125));
}

void stkPanelRun::SetRunLabel(const wxString& label) {
    m_labelRun->SetLabel(label);
}

void stkPanelRun::SetProgress(int percent) {
    m_gaugeProgress->SetValue(percent);
}

int stkPanelRun::GetProgress() const {
    return m_gaugeProgress->GetValue();
}

void stkPanelRun::SetStatus(const wxString& status) {
    // An unchanged text is not set again, which spares the label a repaint.
    if (m_labelStatus->GetLabel() != status) m_labelStatus->SetLabel(status);
}

wxString stkPanelRun::GetStatus() const {
    return m_labelStatus->GetLabel();
}

void stkPanelRun::SetRunning() {
    SetButtonPicture(m_buttonPauseResume, g_bitmapPause);
    m_buttonPauseResume->Enable();
    Layout();
}

void stkPanelRun::SetPaused() {
    SetButtonPicture(m_buttonPauseResume, g_bitmapResume);
    m_buttonPauseResume->Enable();
}

void stkPanelRun::OnPauseResume(wxCommandEvent& event) {
    QueueRunCommand(stkEVT_RUN_PAUSE_TOGGLE, m_runId);
}

void stkPanelRun::OnCancelRun(wxCommandEvent& event) {
    QueueRunCommand(stkEVT_RUN_CANCEL, m_runId);
}
