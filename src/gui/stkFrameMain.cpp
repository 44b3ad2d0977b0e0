#include "stkFrameMain.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/stkHelpers.h"
#include "base/stkEvents.h"
#include "stkBitmaps.h"
#include "stkFrameAbout.h"
#include "stkFramePreferences.h"
#include "stkGuiHelpers.h"
#include "stkMainWindow.h"
#include "stkPanelDirGamma.h"
#include "stkPanelDirHomgren.h"
#include "stkPanelDirHomgrenModified.h"
#include "stkPanelFrictionPerla.h"
#include "stkPanelFrictionTravelAngle.h"
#include "stkPanelFrictionTravelAngleVar.h"
#include "stkPanelPersistenceDirMemory.h"
#include "stkPanelPersistenceWeights.h"
#include "stkUpdateChecker.h"
#include "stkUpdateOffer.h"

namespace {

// The width a label needs for its text in the font it has now.
int NeededWidth(wxWindow* label) {
    const wxSize fixed = label->GetMinSize();
    label->SetMinSize(wxDefaultSize);
    label->InvalidateBestSize();
    const int needed = label->GetBestSize().GetWidth();
    label->SetMinSize(fixed);
    return needed;
}

// Text fields made while the window is on the screen get a lower height from the toolkit than
// those made before it was shown; the parameter fields take the height of the window's own fields
// so that the rows keep one look whenever their panel was made.
void MatchFieldHeights(wxWindow* window, int height) {
    if (wxDynamicCast(window, wxTextCtrl)) {
        window->SetMinSize(wxSize(window->GetMinSize().GetWidth(), height));
    }
    for (wxWindow* child : window->GetChildren()) MatchFieldHeights(child, height);
}

}  // namespace

stkFrameMain::stkFrameMain(wxWindow* parent)
    : stkFrameMainBase(parent, wxID_ANY, _("Stavik ") + GetVersion(), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
      m_panelDirAlgo(nullptr),
      m_panelPersistenceAlgo(nullptr),
      m_panelFrictionAlgo(nullptr) {
    SetIcons(GetApplicationIcons());
    Bind(stkEVT_UPDATE_STATUS, &stkFrameMain::OnUpdateStatus, this);
    ApplyFontAndColour(this);
    WidenLabelColumn();
}

stkFrameMain::~stkFrameMain() {
    ForgetMainWindow(this);
    Unbind(stkEVT_UPDATE_STATUS, &stkFrameMain::OnUpdateStatus, this);
}

void stkFrameMain::WidenLabelColumn() {
    // The labels in front of the fields share one column width, and the parameter panels are
    // indented by that width and the gap after it. A label whose text does not fit in the
    // program's font widens the whole column, so that nothing is cut and the fields stay in line.
    wxWindow* const column[] = {m_labelDem,           m_labelSources,   m_labelDirAlgo,
                                m_labelPersistenceAlgo, m_labelFrictionAlgo, m_checkVelocityLimit,
                                m_labelOutputDir,     m_labelRunName};
    int widest = kLabelColumnWidth;
    for (wxWindow* label : column) widest = std::max(widest, NeededWidth(label));
    if (widest == kLabelColumnWidth) return;
    for (wxWindow* label : column) label->SetMinSize(wxSize(widest, label->GetMinSize().GetHeight()));
    const int indent = kPanelIndent + widest - kLabelColumnWidth;
    for (wxSizer* placeholder : {m_sizerDirAlgoPanel, m_sizerPersistenceAlgoPanel, m_sizerFrictionAlgoPanel}) {
        if (wxSizerItem* item = m_sizerMain->GetItem(placeholder)) item->SetBorder(indent);
    }
}

void stkFrameMain::Init() {
    SetDirAlgoPanel(0);
    SetPersistenceAlgoPanel(0);
    SetFrictionAlgoPanel(0);
    RefreshLayout();

    // The engine knows the "Conefall (no topo)" spreading, but users are not offered it.
    m_choiceDirAlgo->Delete(8);

    // Leaves room on the right for the runs window.
    Move(GetPosition().x - 250, GetPosition().y);
    KeepOnDisplay();

    const double scale = std::max(1.0, wxGetDisplayPPI().x / 96.0);
    InitButtonBitmaps(scale);
}


void stkFrameMain::ReplacePanel(wxSizer* placeholder, wxPanel*& current, wxPanel* replacement, wxWindow* choice) {
    placeholder->Clear(false);
    if (current) {
        delete current;
        current = nullptr;
    }
    current = replacement;
    if (!current) return;
    MatchFieldHeights(current, m_textSourcesValue->GetSize().GetHeight());
    placeholder->Add(current, 1, wxEXPAND | wxALL, 5);
    current->MoveAfterInTabOrder(choice);
    ApplyFontAndColour(current);
}

void stkFrameMain::SetDirAlgoPanel(int selection) {
    wxPanel* panel = nullptr;
    switch (selection) {
        case 0: panel = new stkPanelDirHomgrenModified(m_panelMain); break;
        case 1: panel = new stkPanelDirHomgren(m_panelMain); break;
        case 7: panel = new stkPanelDirGamma(m_panelMain); break;
        case 2: case 3: case 4: case 5: case 6: case 8: break;  // no parameter
        default: wxLogError(_("Unrecognized direction algorithm option.")); break;
    }
    ReplacePanel(m_sizerDirAlgoPanel, m_panelDirAlgo, panel, m_choiceDirAlgo);
}

void stkFrameMain::SetPersistenceAlgoPanel(int selection) {
    wxPanel* panel = nullptr;
    switch (selection) {
        case 0: panel = new stkPanelPersistenceWeights(m_panelMain); break;
        case 1: panel = new stkPanelPersistenceDirMemory(m_panelMain); break;
        default: wxLogError(_("Unrecognized persistence algorithm option.")); break;
    }
    ReplacePanel(m_sizerPersistenceAlgoPanel, m_panelPersistenceAlgo, panel, m_choicePersistenceAlgo);
}

void stkFrameMain::SetFrictionAlgoPanel(int selection) {
    wxPanel* panel = nullptr;
    switch (selection) {
        case 0: panel = new stkPanelFrictionTravelAngle(m_panelMain); break;
        case 1: panel = new stkPanelFrictionTravelAngleVar(m_panelMain); break;
        case 2: panel = new stkPanelFrictionPerla(m_panelMain); break;
        default: wxLogError(_("Unrecognized friction algorithm option.")); break;
    }
    ReplacePanel(m_sizerFrictionAlgoPanel, m_panelFrictionAlgo, panel, m_choiceFrictionAlgo);
}

void stkFrameMain::RefreshLayout() {
    // The panel's remembered best size predates the parameter panels just put in.
    m_panelMain->InvalidateBestSize();
    const int width = GetSize().GetWidth();
    SetMinSize(wxSize(width, -1));
    SetMaxSize(wxSize(width, -1));
    m_panelMain->Layout();
    m_sizerMain->Fit(m_panelMain);
    Layout();
    m_sizerFrame->Fit(this);
    const wxSize fitted = GetSize();
    SetMinSize(fitted);
    SetMaxSize(fitted);
}

bool stkFrameMain::Show(bool show) {
    const bool changed = stkFrameMainBase::Show(show);
    if (show && changed) {
        for (wxPanel* panel : {m_panelDirAlgo, m_panelPersistenceAlgo, m_panelFrictionAlgo}) {
            if (panel) MatchFieldHeights(panel, m_textSourcesValue->GetSize().GetHeight());
        }
        RefreshLayout();
        KeepOnDisplay();
    }
    return changed;
}

void stkFrameMain::KeepOnDisplay() {
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    wxRect frame = GetRect();
    if (frame.GetBottom() > area.GetBottom()) frame.y -= frame.GetBottom() - area.GetBottom();
    if (frame.GetRight() > area.GetRight()) frame.x -= frame.GetRight() - area.GetRight();
    frame.x = std::max(frame.x, area.GetLeft());
    frame.y = std::max(frame.y, area.GetTop());
    Move(frame.GetPosition());
}

void stkFrameMain::OnDirAlgoChanged(wxCommandEvent& event) {
    Freeze();
    SetDirAlgoPanel(event.GetSelection());
    m_choicePersistenceAlgo->Enable();
    RefreshLayout();
    Thaw();
}

void stkFrameMain::OnPersistenceAlgoChanged(wxCommandEvent& event) {
    Freeze();
    SetPersistenceAlgoPanel(event.GetSelection());
    RefreshLayout();
    Thaw();
}

void stkFrameMain::OnFrictionAlgoChanged(wxCommandEvent& event) {
    Freeze();
    SetFrictionAlgoPanel(event.GetSelection());
    RefreshLayout();
    Thaw();
}

void stkFrameMain::OnVelocityLimitation(wxCommandEvent& event) {
    m_textMaxVelocity->Enable(event.IsChecked());
}

void stkFrameMain::ApplyThreadsNb() {
    ApplyStoredThreadsNb();
}

void stkFrameMain::OnOpenPreferences(wxCommandEvent& event) {
    wxBusyCursor wait;
    stkFramePreferences* preferences = new stkFramePreferences(this);  // owned by the window tree
    preferences->Fit();
    preferences->Show();
}

void stkFrameMain::OnAbout(wxCommandEvent& event) {
    wxBusyCursor wait;
    stkFrameAbout* about = new stkFrameAbout(this);  // owned by the window tree
    about->Fit();
    about->Show();
}

void stkFrameMain::OnUpdateStatus(wxCommandEvent& event) {
    const stkUpdateChecker* checker = GetUpdateChecker();
    if (!checker || !checker->IsNewReleaseAvailable()) return;
    m_buttonUpdateAvailable->Show();
    m_panelMain->Layout();
    RefreshLayout();
}

void stkFrameMain::OnCheckUpdates(wxCommandEvent& event) {
    const stkUpdateChecker* checker = GetUpdateChecker();
    if (checker && checker->IsNewReleaseAvailable()) {
        OnInstallUpdate(event);
        return;
    }
    const wxString message =
        checker ? checker->GetUpdateStatusMessage()
                : wxString::Format(_("The availability of a new version could not be checked (%s)."),
                                   stkUpdateChecker::DescribeStatus(stkUpdateChecker::kNoService));
    wxMessageBox(message, _("Message"), wxOK | wxCENTRE, this);
}

void stkFrameMain::OnInstallUpdate(wxCommandEvent& event) {
    // This window runs nothing itself yet: no run can be cut short by the end of the program.
    stkUpdateOffer offer(this, GetUpdateChecker(), []() { return false; });
    if (offer.Run() != stkUpdateOffer::Outcome::InstallerStarted) return;
    // The installer replaces the program, which ends through its normal clean-up.
    Close(true);
}
