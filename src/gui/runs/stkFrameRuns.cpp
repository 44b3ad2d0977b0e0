/*
 * Shows the run panels in a scrolled column, or a placeholder text. The column's sizer is the only
 * record of which panels are listed and in what order, so counting, lookup and removal all go
 * through its items. Removing a panel takes it out of the sizer without destroying it, and the
 * placeholder comes back only through a call of its own.
 */
#include "runs/stkFrameRuns.h"

#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "stkBitmaps.h"
#include "stkGuiHelpers.h"
#include "runs/stkPanelRun.h"

wxBEGIN_EVENT_TABLE(stkFrameRuns, wxFrame)
    EVT_CLOSE(stkFrameRuns::OnClose)
wxEND_EVENT_TABLE()

stkFrameRuns::stkFrameRuns(wxWindow* parent)
    : stkFrameRunsBase(parent, wxID_ANY, _("List of runs"), wxDefaultPosition, wxSize(500, 300),
                       wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL) {
    SetIcons(GetApplicationIcons());
    Move(GetPosition().x + 500, GetPosition().y);
    ApplyFontAndColour(this);
}

stkPanelRun* stkFrameRuns::AddRunPanel() {
    // Holds back repainting until Thaw, so the half-arranged window is not seen.
    Freeze();
    m_labelPlaceholder->Hide();
    stkPanelRun* panel = new stkPanelRun(m_panelRuns);  // owned by the window tree; destroyed by its run
    m_sizerRuns->Add(panel, 0, wxEXPAND, 0);
    Layout();
    m_panelRuns->FitInside();
    Thaw();
    return panel;
}

void stkFrameRuns::Relayout() {
    m_sizerRuns->Layout();
    m_panelRuns->Layout();
    // Recomputes the scrollable area from the sizer, so the scrollbars follow the number of
    // panels.
    m_panelRuns->FitInside();
    Layout();
    Refresh();
}

void stkFrameRuns::RemoveFirstRunPanel() {
    if (m_sizerRuns->GetItemCount() == 0) return;
    m_sizerRuns->Detach(0);
    Relayout();
}

void stkFrameRuns::RemoveRunPanel(int runId) {
    for (size_t i = 0; i < m_sizerRuns->GetItemCount(); ++i) {
        stkPanelRun* panel = dynamic_cast<stkPanelRun*>(m_sizerRuns->GetItem(i)->GetWindow());
        if (!panel || panel->GetRunId() != runId) continue;
        // Once detached, the panel is no longer placed by the sizer; left visible, it would stay
        // over the others until destroyed.
        panel->Hide();
        m_sizerRuns->Detach(panel);
        Relayout();
        return;
    }
}

void stkFrameRuns::ShowPlaceholder() {
    m_labelPlaceholder->Show();
    Relayout();
}

int stkFrameRuns::GetRunPanelsNb() const {
    return static_cast<int>(m_sizerRuns->GetItemCount());
}

stkPanelRun* stkFrameRuns::GetRunPanel(int index) const {
    // Checked while still signed: -1 cast to size_t would become a huge index.
    if (index < 0 || index >= GetRunPanelsNb()) return nullptr;
    return dynamic_cast<stkPanelRun*>(m_sizerRuns->GetItem(static_cast<size_t>(index))->GetWindow());
}

bool stkFrameRuns::IsPlaceholderShown() const {
    return m_labelPlaceholder->IsShown();
}

void stkFrameRuns::OnClose(wxCloseEvent& event) {
    // The runs window goes with the main window; the user cannot close it alone.
    if (event.CanVeto()) {
        event.Veto();
        return;
    }
    // A close that cannot be vetoed has to be obeyed.
    Destroy();
}
