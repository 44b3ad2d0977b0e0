/*
 * Runs the main form and what surrounds it: the runs window, the help, the update offer and the
 * close. Three choices (direction, persistence, friction) each have a place for a parameter panel
 * that is swapped with the selection. ExtractParamsFromGui reads the form and those panels into a
 * parameter set, and SetParamsToGui does the reverse. An admitted set goes to the run queue, which
 * calls back here to launch its thread. Init has to follow the constructor, because it makes the
 * first panels, the runs window and the help controller. A close waits for the run under way and
 * ends in FinishClose.
 */
#include "stkFrameMain.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/html/helpctrl.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/stkConfig.h"
#include "base/stkHelpers.h"
#include "stkFrameAbout.h"
#include "stkFramePreferences.h"
#include "params/stkModelNames.h"
#include "base/stkNumberFormat.h"
#include "params/stkParameters.h"
#include "run/stkRunAdmission.h"
#include "run/stkThreadsManager.h"
#include "stkBitmaps.h"
#include "stkDialogClosing.h"
#include "runs/stkEvents.h"
#include "runs/stkFrameRuns.h"
#include "runs/stkRunQueue.h"
#include "runs/stkThreadRun.h"
#include "stkGuiHelpers.h"
#include "stkMainWindow.h"
#include "stkProjectInfo.h"
#include "stkResourcePaths.h"
#include "stkToolkit.h"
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
    // The pinned minimum is lifted for the measurement and put back afterwards, so measuring
    // leaves the label as it was.
    const wxSize fixed = label->GetMinSize();
    label->SetMinSize(wxDefaultSize);
    // wxWidgets caches the best size, and the cached one may date from another font.
    label->InvalidateBestSize();
    const int needed = label->GetBestSize().GetWidth();
    label->SetMinSize(fixed);
    return needed;
}

// Text fields made while the window is on the screen get a lower height from the toolkit than
// those made before it was shown; the parameter fields take the height of the window's own fields
// so that the rows keep one look whenever their panel was made.
void MatchFieldHeights(wxWindow* window, int height) {
    // Only the height is forced; the width that the panel chose is kept.
    if (wxDynamicCast(window, wxTextCtrl)) {
        window->SetMinSize(wxSize(window->GetMinSize().GetWidth(), height));
    }
    // Goes down the whole tree, since fields may sit inside nested windows.
    for (wxWindow* child : window->GetChildren()) MatchFieldHeights(child, height);
}

}  // namespace

const char* const stkFrameMain::kHelpBookName = "Stavik_help.hhp";

wxBEGIN_EVENT_TABLE(stkFrameMain, wxFrame)
    EVT_CLOSE(stkFrameMain::OnClose)
wxEND_EVENT_TABLE()

stkFrameMain::stkFrameMain(wxWindow* parent)
    : stkFrameMainBase(parent, wxID_ANY, _("Stavik ") + GetVersion(), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
      m_panelDirAlgo(nullptr),
      m_panelPersistenceAlgo(nullptr),
      m_panelFrictionAlgo(nullptr),
      m_helpController(nullptr),
      m_closing(false),
      m_closed(false),
      m_nativeWindowWatch(0),
      m_nativeWindowLost(false),
      m_helpBookLoaded(false),
      m_formWidth(0) {
    SetIcons(GetApplicationIcons());
    Bind(stkEVT_UPDATE_STATUS, &stkFrameMain::OnUpdateStatus, this);
    // The queue binds the run events on this window.
    m_runQueue.reset(new stkRunQueue(this, [this](stkThreadRun* thread) { return LaunchRunThread(thread); }));
    // FinishClose starts this timer to try again later when a modal loop holds it up.
    m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishClose(); });
    Bind(stkEVT_NATIVE_WINDOW_LOST, &stkFrameMain::OnNativeWindowLost, this);
    // Child focus events travel up from the control to its parents, so one handler on the panel
    // sees the focus of the controls inside it.
    m_panelMain->Bind(wxEVT_CHILD_FOCUS, &stkFrameMain::OnFormChildFocus, this);
    m_nativeWindowWatch = WatchNativeWindowLoss(this);
    // The font comes first: WidenLabelColumn measures the labels in the font they have at that
    // moment.
    ApplyFontAndColour(this);
    WidenLabelColumn();
}

stkFrameMain::~stkFrameMain() {
    // The timer's handler calls into this object, so it is stopped before anything is taken down.
    m_closeTimer.Stop();
    StopWatchingNativeWindowLoss(this, m_nativeWindowWatch);
    ForgetMainWindow(this);
    Unbind(stkEVT_UPDATE_STATUS, &stkFrameMain::OnUpdateStatus, this);
    // A window destroyed without being closed, or while its close waits (an exception hook, a
    // test), must not leave a run thread sending events to it: the queue cancels and waits for it,
    // deletes the queued runs and the dialog of the close, and unbinds the run events.
    m_runQueue.reset();
    // OnClose begins the busy cursor and FinishClose ends it; only a close that began and did not
    // finish still has one to end here.
    if (m_closing && !m_closed) wxEndBusyCursor();
    Unbind(stkEVT_NATIVE_WINDOW_LOST, &stkFrameMain::OnNativeWindowLost, this);
    m_panelMain->Unbind(wxEVT_CHILD_FOCUS, &stkFrameMain::OnFormChildFocus, this);
    if (m_helpController) {
        m_helpController->Quit();
        delete m_helpController;
    }
}

void stkFrameMain::WidenLabelColumn() {
    // The labels in front of the fields share one column width, and the parameter panels are
    // indented by that width and the gap after it. A label whose text does not fit in the
    // program's font widens the whole column, so that nothing is cut and the fields stay in line.
    wxWindow* const column[] = {m_labelDem,           m_labelSources,   m_labelDirAlgo,
                                m_labelPersistenceAlgo, m_labelFrictionAlgo, m_checkVelocityLimit,
                                m_labelOutputDir,     m_labelRunName};
    // Starting from the designed width means the column can grow but does not shrink below it.
    int widest = kLabelColumnWidth;
    for (wxWindow* label : column) widest = std::max(widest, NeededWidth(label));
    if (widest == kLabelColumnWidth) return;
    for (wxWindow* label : column) label->SetMinSize(wxSize(widest, label->GetMinSize().GetHeight()));
    // The panels move right by as much as the column grew: a widest label 30 pixels over
    // kLabelColumnWidth gives kPanelIndent + 30.
    const int indent = kPanelIndent + widest - kLabelColumnWidth;
    for (wxSizer* placeholder : {m_sizerDirAlgoPanel, m_sizerPersistenceAlgoPanel, m_sizerFrictionAlgoPanel}) {
        // GetItem looks only among the direct items of the main sizer, so the placeholders have to
        // stay directly in it to be indented.
        if (wxSizerItem* item = m_sizerMain->GetItem(placeholder)) item->SetBorder(indent);
    }
}

// Called once the window is constructed. The order matters: the panels come first because they
// decide the height of the form, then the window is placed, and the runs window is put beside it
// last.
void stkFrameMain::Init() {
    SetDirAlgoPanel(0);
    SetPersistenceAlgoPanel(0);
    SetFrictionAlgoPanel(0);
    RefreshLayout();

    // The engine knows the "Conefall (no topo)" spreading, but users are not offered it.
    m_choiceDirAlgo->Delete(8);

    // Leaves room on the right for the runs window.
    Move(GetPosition().x - 250, GetPosition().y);
    // The shift to the left may have pushed the window past the edge of the display; this brings
    // it back.
    KeepOnDisplay();

    // 144 pixels per inch gives 1.5; densities below 96 count as 1.
    const double scale = std::max(1.0, wxGetDisplayPPI().x / 96.0);
    // The picture pointers are null until this call, so it comes before the runs window, whose
    // panels use them.
    InitButtonBitmaps(scale);

    m_runQueue->CreateRunsWindow();
    PlaceRunsWindow();
    GetFrameRuns()->Show();

    m_helpController = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this);
    // A missing book is told when the user asks for the help.
    wxLogNull quiet;
    // A failure here is silent and is not remembered, so OnHelp searches again and then shows the
    // error.
    LoadHelpBook();
}

// Takes over the replacement panel, deletes the old one and updates the caller's pointer through
// the reference. A null replacement leaves the place empty, as for a model without parameters.
void stkFrameMain::ReplacePanel(wxSizer* placeholder, wxPanel*& current, wxPanel* replacement, wxWindow* choice) {
    // Empties the placeholder without deleting the window in it; the old panel is deleted
    // explicitly just below.
    placeholder->Clear(false);
    if (current) {
        delete current;
        current = nullptr;
    }
    current = replacement;
    if (!current) return;
    MatchFieldHeights(current, m_textSourcesValue->GetSize().GetHeight());
    placeholder->Add(current, 1, wxEXPAND | wxALL, 5);
    // A new panel is the last child of its parent and would come last in the tab order; this puts
    // its fields right after the choice they belong to.
    current->MoveAfterInTabOrder(choice);
    // The program's font was applied to the window before this panel existed, so the panel needs
    // it separately.
    ApplyFontAndColour(current);
}

// The selection is the index in the direction choice, numbered as in DirEntry below. An unknown
// index is logged, and the old panel still goes, leaving the place empty.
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

// The indices are those that ExtractParamsFromGui and SetParamsToGui use for the same choice; the
// three must change together. Both known entries have a panel.
void stkFrameMain::SetPersistenceAlgoPanel(int selection) {
    wxPanel* panel = nullptr;
    switch (selection) {
        case 0: panel = new stkPanelPersistenceWeights(m_panelMain); break;
        case 1: panel = new stkPanelPersistenceDirMemory(m_panelMain); break;
        default: wxLogError(_("Unrecognized persistence algorithm option.")); break;
    }
    ReplacePanel(m_sizerPersistenceAlgoPanel, m_panelPersistenceAlgo, panel, m_choicePersistenceAlgo);
}

// As for persistence, the indices 0 to 2 are repeated in ExtractParamsFromGui and SetParamsToGui
// and must agree with them.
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

// Fits the window to the form after its content changed, and pins it at that size. Call it after a
// panel was swapped or a hidden control was shown.
void stkFrameMain::RefreshLayout() {
    // The panel's remembered best size predates the parameter panels just put in.
    m_panelMain->InvalidateBestSize();
    m_scrolledMain->InvalidateBestSize();
    // Remembered at the first call only: later the window may be wider by a scroll bar, and taking
    // that width again would make the form grow.
    if (m_formWidth <= 0) m_formWidth = GetSize().GetWidth();
    // The whole form at its width...
    m_panelMain->Layout();
    // The sizer gives the size of the client area; borders and title bar are added so that it can
    // be compared with the display.
    wxSize full = ClientToWindowSize(m_sizerMain->GetMinSize());
    full.SetWidth(m_formWidth);
    // ...unless the display is smaller: then the form scrolls inside the window.
    const wxSize fitted = FitOnDisplay(full);
    // The size that was pinned before would hold the new one back.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetClientSize(WindowToClientSize(fitted));
    // Equal smallest and largest sizes keep the user from resizing the window.
    SetSizeHints(fitted, fitted);
    // Brings the scrolling range in line with the new height of the form.
    m_scrolledMain->FitInside();
    Layout();
}

wxRect stkFrameMain::GetDisplayArea() const {
    const int display = wxDisplay::GetFromWindow(this);
    // A window that lies on no display is treated as if it were on the first one. The client area
    // leaves out what the desktop reserves, such as a task bar.
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

wxSize stkFrameMain::FitOnDisplay(const wxSize& full) const {
    const wxRect area = GetDisplayArea();
    // A form of 600 x 1000 on an area of 1920 x 900 gets the height 900; with a scroll bar 17
    // pixels wide its width becomes 617. On an area only 610 wide, it would be 610.
    wxSize size(std::min(full.GetWidth(), area.GetWidth()), std::min(full.GetHeight(), area.GetHeight()));
    // A form that scrolls up and down keeps its width beside the scroll bar, where there is room.
    if (size.GetHeight() < full.GetHeight()) {
        const int bar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
        size.SetWidth(std::min(full.GetWidth() + bar, area.GetWidth()));
    }
    return size;
}

bool stkFrameMain::Show(bool show) {
    const bool changed = stkFrameMainBase::Show(show);
    // The base call returns true only when the visibility really changed, so showing a visible
    // window does not lay it out again.
    if (show && changed) {
        // These panels were made before the window was on the screen; they take the height that
        // the source value field has now.
        for (wxPanel* panel : {m_panelDirAlgo, m_panelPersistenceAlgo, m_panelFrictionAlgo}) {
            if (panel) MatchFieldHeights(panel, m_textSourcesValue->GetSize().GetHeight());
        }
        RefreshLayout();
        KeepOnDisplay();
        // Comes last, because the place of the runs window depends on the final rectangle of this
        // one.
        PlaceRunsWindow();
    }
    return changed;
}

void stkFrameMain::KeepOnDisplay() {
    const wxRect area = GetDisplayArea();
    wxRect frame = GetRect();
    // Bottom and right are corrected first, left and top last, so a window larger than the area
    // keeps its title bar in view. With an area from 0 to 899, a window at 100 that is 1000 high
    // moves to -100 and then to 0.
    if (frame.GetBottom() > area.GetBottom()) frame.y -= frame.GetBottom() - area.GetBottom();
    if (frame.GetRight() > area.GetRight()) frame.x -= frame.GetRight() - area.GetRight();
    frame.x = std::max(frame.x, area.GetLeft());
    frame.y = std::max(frame.y, area.GetTop());
    Move(frame.GetPosition());
}

void stkFrameMain::OnFormChildFocus(wxChildFocusEvent& event) {
    // Skipped before the early returns, so that other focus handling goes on in each case.
    event.Skip();
    wxWindow* focused = event.GetWindow();
    if (!focused || focused == m_panelMain) return;
    // Where the control is in the form, and the part of the form in view, in pixels.
    const wxRect control(m_panelMain->ScreenToClient(focused->GetScreenPosition()), focused->GetSize());
    int stepX = 0, stepY = 0, startX = 0, startY = 0;
    m_scrolledMain->GetScrollPixelsPerUnit(&stepX, &stepY);
    m_scrolledMain->GetViewStart(&startX, &startY);
    // A direction without a scroll step has no units to convert pixels to, and the division below
    // needs a step above zero.
    if (stepX <= 0 || stepY <= 0) return;
    const wxRect view(wxPoint(startX * stepX, startY * stepY), m_scrolledMain->GetClientSize());
    if (view.Contains(control)) return;
    // The least scrolling that shows the whole control (its top and left side when it is larger
    // than the view).
    auto start = [](int from, int size, int viewStart, int viewSize, int step) {
        int pixels = viewStart;
        // Moves the view forward just enough to bring the far end of the control in; the next line
        // then gives priority to its near end.
        if (from + size > viewStart + viewSize) pixels = from + size - viewSize;
        if (from < pixels) pixels = from;
        // Scroll takes whole steps: forward rounds up, back rounds down, so the control is not
        // left partly hidden. With a view of 400 at 0, a step of 10 and a control from 455 to 485,
        // 85 pixels are needed and 9 steps give 90. Going back to a control at 95 also gives 9
        // steps, since 90 lies before it.
        return pixels > viewStart ? (pixels + step - 1) / step : pixels / step;
    };
    m_scrolledMain->Scroll(start(control.x, control.width, view.x, view.width, stepX),
                           start(control.y, control.height, view.y, view.height, stepY));
}

// Null when there is no queue, as in the destructor once it has been reset.
stkFrameRuns* stkFrameMain::GetFrameRuns() const {
    return m_runQueue ? m_runQueue->GetFrameRuns() : nullptr;
}

stkDialogClosing* stkFrameMain::GetDialogClosing() const {
    return m_runQueue ? m_runQueue->GetDialogClosing() : nullptr;
}

// Tries the places in order: right of the form at full width, left of it at full width, the
// roomier side at reduced width, and finally over the form.
void stkFrameMain::PlaceRunsWindow() {
    stkFrameRuns* frameRuns = GetFrameRuns();
    if (!frameRuns) return;
    const wxRect area = GetDisplayArea();
    const wxRect form = GetRect();
    wxRect runs = frameRuns->GetRect();
    // Level with the top of the form, moved up when the bottom would leave the display; a window
    // higher than the area starts at its top.
    runs.y = std::max(area.GetTop(), std::min(form.y, area.GetBottom() + 1 - runs.height));
    // Right edges are inclusive: with the area ending at 1919 and the form at 1299, columns 1300
    // to 1919 are free, which is 620 pixels.
    const int rightRoom = area.GetRight() - form.GetRight();
    const int leftRoom = form.GetLeft() - area.GetLeft();
    if (runs.width <= rightRoom) {
        runs.x = form.GetRight() + 1;
    } else if (runs.width <= leftRoom) {
        runs.x = form.GetLeft() - runs.width;
    } else if (std::max(rightRoom, leftRoom) >= kRunsWindowMinWidth) {
        // Narrower, beside the form rather than over it.
        runs.width = std::max(rightRoom, leftRoom);
        runs.x = rightRoom >= leftRoom ? form.GetRight() + 1 : area.GetLeft();
    } else {
        // No room beside the form: on the display, over the form's right edge.
        runs.x = std::max(area.GetLeft(), area.GetRight() + 1 - runs.width);
    }
    frameRuns->SetSize(runs);
}

void stkFrameMain::OnDirAlgoChanged(wxCommandEvent& event) {
    // Frozen so that the user does not see the gap between the removal of the old panel and the
    // new layout.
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
    // The text stays in the disabled field; ExtractParamsFromGui reads it only while the box is
    // ticked.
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
    // A hidden control takes no room in its sizer, so the button is shown before the layout is
    // computed, and RefreshLayout then fits the window to it.
    m_buttonUpdateAvailable->Show();
    m_panelMain->Layout();
    RefreshLayout();
}

void stkFrameMain::OnCheckUpdates(wxCommandEvent& event) {
    const stkUpdateChecker* checker = GetUpdateChecker();
    if (checker && checker->IsNewReleaseAvailable()) {
        // The new release is already known, so the user goes straight to the offer instead of
        // reading a message about it.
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
    // Where installing ends the program, a run under way is cut short: the offer asks first.
    stkUpdateOffer offer(this, GetUpdateChecker(), [this]() { return m_runQueue->IsRunning(); });
    // Any other outcome leaves the program and its runs as they are.
    if (offer.Run() != stkUpdateOffer::Outcome::InstallerStarted) return;
    // The installer replaces the program, which ends through its normal clean-up. The user agreed
    // to cut a run under way short: it is cancelled, not waited for to its end.
    m_runQueue->EndRunThread(true);
    // A forced close: OnClose may not veto it.
    Close(true);
}

namespace {

// The entries of the direction choice, by index, and the spreading each one means. Both Holmgren
// entries mean "holmgren"; they differ by dh (0 for Holmgren 1994).
enum DirEntry {
    // The numbers are positions in the choice and have to agree with its entries and with the
    // cases of SetDirAlgoPanel.
    kDirHolmgrenModified = 0,
    kDirHolmgren = 1,
    kDirD8 = 2,
    kDirDinf = 3,
    kDirRho8 = 4,
    kDirFreeman = 5,
    kDirQuinn = 6,
    kDirGamma = 7,
};

// Reads a number typed in a field; logs the message and returns false when it is not one.
bool ReadNumber(const wxTextCtrl* field, double& value, const wxString& message) {
    // A null field counts as a wrong number. Callers pass null when the panel is missing or of
    // another type, and so end in the same message and refusal.
    if (field && ToDouble(field->GetValue(), value)) return true;
    wxLogError(message);
    return false;
}

// A whole number from the leading digits of the text, as C's strtol reads it ("12abc" and "12.5"
// give 12; a text that does not start with a number gives 0); the model checks the range.
int ReadLeadingInteger(const wxString& text) {
    const long value = std::strtol(text.utf8_str(), nullptr, 10);
    // The clamp keeps a long number from wrapping when long is wider than int: "3000000000" gives
    // 2147483647.
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
}

// A number as the fields show it: every digit that the parameter set holds.
void ShowNumber(wxTextCtrl* field, double value) {
    // ChangeValue, unlike SetValue, sends no text event, so filling the form does not look like
    // typing.
    if (field) field->ChangeValue(FormatDouble(value));
}

// Gives null when there is no panel or when it is of another type, so it can also be used to ask
// which panel is in place.
template <typename Panel>
Panel* PanelAs(wxPanel* panel) {
    return dynamic_cast<Panel*>(panel);
}

}  // namespace

// Reads the form from top to bottom and stops at the first entry it cannot use, after logging why.
// On false the set is only partly filled, and the caller must drop it.
bool stkFrameMain::ExtractParamsFromGui(stkParameters& parameters) {
    // The form has no fields for these settings; they come from the parameter file loaded last.
    parameters.processingParameters = m_processing;
    parameters.demPath = m_filePickerDem->GetPath();
    parameters.sourcesPath = m_filePickerSources->GetPath();
    parameters.runName = m_textRunName->GetValue();

    const int condition = m_choiceSourcesCondition->GetSelection();
    if (condition < EQ || condition > LE) {
        wxLogError(_("Unrecognized source operator."));
        return false;
    }
    // The index of the choice is stored as the condition itself, so the list has to keep the order
    // of the values from EQ to LE.
    parameters.sourceCondition = condition;
    // Read whether or not the box for using it is ticked, so a wrong number here is refused in
    // both cases.
    if (!ReadNumber(m_textSourcesValue, parameters.sourceValue,
                    _("Wrong number format provided for the source value."))) {
        return false;
    }
    parameters.useSourceValue = m_checkSourcesUseValue->GetValue();

    // A new object: the values of the models that are not selected keep its defaults and are not
    // taken from an earlier choice.
    SpreadingParameters spreading;
    switch (m_choiceDirAlgo->GetSelection()) {
        case kDirHolmgrenModified: {
            auto* panel = PanelAs<stkPanelDirHomgrenModified>(m_panelDirAlgo);
            spreading.algorithm = GetModelWord(stkSpreadingModel::Holmgren);
            if (!ReadNumber(panel ? panel->m_textDh : nullptr, spreading.holmgrenDh,
                            _("Wrong number format provided for Holmgren dh."))) {
                return false;
            }
            if (!ReadNumber(panel ? panel->m_textX : nullptr, spreading.holmgrenExponent,
                            _("Wrong number format provided for Holmgren exponent."))) {
                return false;
            }
            break;
        }
        case kDirHolmgren: {
            auto* panel = PanelAs<stkPanelDirHomgren>(m_panelDirAlgo);
            spreading.algorithm = GetModelWord(stkSpreadingModel::Holmgren);
            // Only the exponent is read; dh keeps the default of the new object, and dh is what
            // SetParamsToGui uses to tell the two Holmgren entries apart.
            if (!ReadNumber(panel ? panel->m_textX : nullptr, spreading.holmgrenExponent,
                            _("Wrong number format provided for Holmgren exponent."))) {
                return false;
            }
            break;
        }
        case kDirD8: spreading.algorithm = GetModelWord(stkSpreadingModel::D8); break;
        case kDirDinf: spreading.algorithm = GetModelWord(stkSpreadingModel::Dinf); break;
        case kDirRho8: spreading.algorithm = GetModelWord(stkSpreadingModel::Rho8); break;
        case kDirFreeman: spreading.algorithm = GetModelWord(stkSpreadingModel::Freeman); break;
        case kDirQuinn: spreading.algorithm = GetModelWord(stkSpreadingModel::Quinn); break;
        case kDirGamma: {
            auto* panel = PanelAs<stkPanelDirGamma>(m_panelDirAlgo);
            spreading.algorithm = GetModelWord(stkSpreadingModel::Gamma);
            if (!ReadNumber(panel ? panel->m_textThreshold : nullptr, spreading.gammaThreshold,
                            _("Wrong number format provided for Gamma threshold."))) {
                return false;
            }
            if (!ReadNumber(panel ? panel->m_textX : nullptr, spreading.gammaExponent,
                            _("Wrong number format provided for Gamma x."))) {
                return false;
            }
            break;
        }
        default: wxLogError(_("Unrecognized direction algorithm option.")); return false;
    }
    parameters.spreadingParameters = spreading;

    PersistenceParameters persistence;
    switch (m_choicePersistenceAlgo->GetSelection()) {
        case 0: {
            auto* panel = PanelAs<stkPanelPersistenceWeights>(m_panelPersistenceAlgo);
            persistence.algorithm = GetModelWord(stkPersistenceModel::Weights);
            // Translates the position in the weights list to its model, so the array has to follow
            // the order of the list.
            const stkPersistenceWeightsOption options[] = {
                stkPersistenceWeightsOption::Default, stkPersistenceWeightsOption::Gamma,
                stkPersistenceWeightsOption::Cosine, stkPersistenceWeightsOption::Null};
            // A missing panel is given the value for no selection and is refused by the same
            // check.
            const int option = panel ? panel->m_choiceWeights->GetSelection() : wxNOT_FOUND;
            if (option < 0 || option > 3) {
                wxLogError(_("Unrecognized weight option."));
                return false;
            }
            persistence.weightsOption = GetModelWord(options[option]);
            break;
        }
        case 1: {
            auto* panel = PanelAs<stkPanelPersistenceDirMemory>(m_panelPersistenceAlgo);
            persistence.algorithm = GetModelWord(stkPersistenceModel::Memory);
            // Not refused when the text is not a number: the length becomes 0 then, and also when
            // the panel is missing.
            persistence.memoryLength = panel ? ReadLeadingInteger(panel->m_textLength->GetValue()) : 0;
            if (!ReadNumber(panel ? panel->m_textOpening : nullptr, persistence.memoryOpening,
                            _("Wrong number format provided for the memory opening."))) {
                return false;
            }
            break;
        }
        default: wxLogError(_("Unrecognized persistence algorithm option.")); return false;
    }
    parameters.persistenceParameters = persistence;

    FrictionParameters friction;
    switch (m_choiceFrictionAlgo->GetSelection()) {
        case 0: {
            auto* panel = PanelAs<stkPanelFrictionTravelAngle>(m_panelFrictionAlgo);
            friction.algorithm = GetModelWord(stkFrictionModel::ReachAngle);
            if (!ReadNumber(panel ? panel->m_textAngle : nullptr, friction.reachAngle,
                            _("Wrong number format provided for the reach angle."))) {
                return false;
            }
            break;
        }
        case 1: {
            auto* panel = PanelAs<stkPanelFrictionTravelAngleVar>(m_panelFrictionAlgo);
            friction.algorithm = GetModelWord(stkFrictionModel::VariableReachAngle);
            // The path is handed to the parameter set itself and not to the friction object; it is
            // empty when the panel is missing.
            parameters.SetFrictionPath(panel ? panel->m_filePickerReachAngles->GetPath() : wxString());
            break;
        }
        case 2: {
            auto* panel = PanelAs<stkPanelFrictionPerla>(m_panelFrictionAlgo);
            friction.algorithm = GetModelWord(stkFrictionModel::Perla);
            if (!ReadNumber(panel ? panel->m_textMd : nullptr, friction.perlaMd,
                            _("Wrong number format provided for Perla md."))) {
                return false;
            }
            if (!ReadNumber(panel ? panel->m_textMu : nullptr, friction.perlaMu,
                            _("Wrong number format provided for Perla mu."))) {
                return false;
            }
            break;
        }
        default: wxLogError(_("Unrecognized friction algorithm option.")); return false;
    }
    // The field is read only when the box is ticked. Otherwise the speed keeps its default in the
    // new friction object, and text left in the disabled field does no harm.
    if (m_checkVelocityLimit->GetValue() &&
        !ReadNumber(m_textMaxVelocity, friction.maxVelocity,
                    _("Wrong number format provided for the velocity limit."))) {
        return false;
    }
    parameters.SetFriction(friction);

    parameters.SetOutputDir(m_dirPickerOutput->GetPath());

    OutputParameters outputs;
    // The position of a check box in the array is the output type itself, here and in
    // SetParamsToGui.
    for (size_t type = 0; type < kOutputTypesNb; ++type) outputs.Select(type, m_checkOutputs[type]->GetValue());
    parameters.outputParameters = outputs;
    return true;
}

// Writes the set from top to bottom and returns false at the first value the form cannot show.
// What was written before that point stays, so a refused set can leave the form partly changed.
bool stkFrameMain::SetParamsToGui(const stkParameters& parameters) {
    Freeze();
    // Whatever the way out, the window is laid out again and thawed.
    struct Relayout {
        // The destructor lays out before it thaws, so the first thing drawn is the finished form,
        // also after an early return.
        stkFrameMain* frame;
        ~Relayout() {
            frame->RefreshLayout();
            frame->Thaw();
        }
    } relayout{this};

    m_filePickerDem->SetPath(parameters.demPath);
    m_filePickerSources->SetPath(parameters.sourcesPath);
    m_textRunName->ChangeValue(parameters.runName);

    if (parameters.sourceCondition < EQ || parameters.sourceCondition > LE) {
        wxLogError(_("Unrecognized source operator."));
        return false;
    }
    m_choiceSourcesCondition->SetSelection(parameters.sourceCondition);
    ShowNumber(m_textSourcesValue, parameters.sourceValue);
    m_checkSourcesUseValue->SetValue(parameters.useSourceValue);

    // The window offers no entry for "conefall" and "fairfield": such a set is refused rather
    // than shown as another spreading.
    const SpreadingParameters& spreading = parameters.spreadingParameters;
    stkSpreadingModel spreadingModel;
    // Stays at -1 both for an unknown word and for a model without an entry, so one check below
    // refuses the two.
    int dirEntry = -1;
    if (FindModel(spreading.algorithm, spreadingModel)) {
        switch (spreadingModel) {
            case stkSpreadingModel::Holmgren:
                // dh alone decides the entry: a set saved from the modified entry with dh 0 comes
                // back as the plain Holmgren entry.
                dirEntry = spreading.holmgrenDh > 0 ? kDirHolmgrenModified : kDirHolmgren;
                break;
            case stkSpreadingModel::D8: dirEntry = kDirD8; break;
            case stkSpreadingModel::Dinf: dirEntry = kDirDinf; break;
            case stkSpreadingModel::Rho8: dirEntry = kDirRho8; break;
            case stkSpreadingModel::Freeman: dirEntry = kDirFreeman; break;
            case stkSpreadingModel::Quinn: dirEntry = kDirQuinn; break;
            case stkSpreadingModel::Gamma: dirEntry = kDirGamma; break;
            case stkSpreadingModel::Fairfield:
            case stkSpreadingModel::Conefall:
            default: break;
        }
    }
    if (dirEntry < 0) {
        wxLogError(_("Unrecognized direction algorithm option."));
        return false;
    }
    m_choiceDirAlgo->SetSelection(dirEntry);
    m_choicePersistenceAlgo->Enable();
    // Selecting an entry from code sends no event, so the panel has to be swapped here; the change
    // handler does not run.
    SetDirAlgoPanel(dirEntry);
    // The type of the panel just made tells which values to show. For a model without parameters
    // there is no panel, and none of the branches is taken.
    if (auto* panel = PanelAs<stkPanelDirHomgrenModified>(m_panelDirAlgo)) {
        ShowNumber(panel->m_textDh, spreading.holmgrenDh);
        ShowNumber(panel->m_textX, spreading.holmgrenExponent);
    } else if (auto* panel = PanelAs<stkPanelDirHomgren>(m_panelDirAlgo)) {
        ShowNumber(panel->m_textX, spreading.holmgrenExponent);
    } else if (auto* panel = PanelAs<stkPanelDirGamma>(m_panelDirAlgo)) {
        ShowNumber(panel->m_textThreshold, spreading.gammaThreshold);
        ShowNumber(panel->m_textX, spreading.gammaExponent);
    }

    const PersistenceParameters& persistence = parameters.persistenceParameters;
    stkPersistenceModel persistenceModel;
    if (!FindModel(persistence.algorithm, persistenceModel)) {
        wxLogError(_("Unrecognized persistence algorithm option."));
        return false;
    }
    if (persistenceModel == stkPersistenceModel::Weights) {
        stkPersistenceWeightsOption option;
        if (!FindModel(persistence.weightsOption, option)) {
            wxLogError(_("Unrecognized weight option."));
            return false;
        }
        m_choicePersistenceAlgo->SetSelection(0);
        SetPersistenceAlgoPanel(0);
        if (auto* panel = PanelAs<stkPanelPersistenceWeights>(m_panelPersistenceAlgo)) {
            // The enumerator is used as the list position, so its values have to follow the same
            // order as the options array in ExtractParamsFromGui.
            panel->m_choiceWeights->SetSelection(static_cast<int>(option));
        }
    } else {
        m_choicePersistenceAlgo->SetSelection(1);
        SetPersistenceAlgoPanel(1);
        if (auto* panel = PanelAs<stkPanelPersistenceDirMemory>(m_panelPersistenceAlgo)) {
            panel->m_textLength->ChangeValue(wxString::Format("%d", persistence.memoryLength));
            ShowNumber(panel->m_textOpening, persistence.memoryOpening);
        }
    }

    const FrictionParameters& friction = parameters.frictionParameters;
    stkFrictionModel frictionModel;
    if (!FindModel(friction.algorithm, frictionModel)) {
        wxLogError(_("Unrecognized friction algorithm option."));
        return false;
    }
    // Perla takes entry 2 as the remaining case: a friction model added to the enumeration would
    // be shown as Perla unless it gets a branch here.
    const int frictionEntry = frictionModel == stkFrictionModel::ReachAngle           ? 0
                              : frictionModel == stkFrictionModel::VariableReachAngle ? 1
                                                                                      : 2;
    m_choiceFrictionAlgo->SetSelection(frictionEntry);
    SetFrictionAlgoPanel(frictionEntry);
    if (auto* panel = PanelAs<stkPanelFrictionTravelAngle>(m_panelFrictionAlgo)) {
        ShowNumber(panel->m_textAngle, friction.reachAngle);
    } else if (auto* panel = PanelAs<stkPanelFrictionTravelAngleVar>(m_panelFrictionAlgo)) {
        panel->m_filePickerReachAngles->SetPath(parameters.reachAnglesPath);
    } else if (auto* panel = PanelAs<stkPanelFrictionPerla>(m_panelFrictionAlgo)) {
        ShowNumber(panel->m_textMd, friction.perlaMd);
        ShowNumber(panel->m_textMu, friction.perlaMu);
    }

    // A speed of zero or less stands for no limit: the box is cleared and the field emptied.
    const bool velocityLimit = friction.maxVelocity > 0;
    m_checkVelocityLimit->SetValue(velocityLimit);
    if (velocityLimit) {
        ShowNumber(m_textMaxVelocity, friction.maxVelocity);
    } else {
        m_textMaxVelocity->ChangeValue(wxEmptyString);
    }
    // Ticking the box from code sends no event, so OnVelocityLimitation does not do this.
    m_textMaxVelocity->Enable(velocityLimit);

    m_dirPickerOutput->SetPath(parameters.outputDir);
    for (size_t type = 0; type < kOutputTypesNb; ++type) {
        m_checkOutputs[type]->SetValue(parameters.outputParameters.IsSelected(type));
    }
    return true;
}

namespace {

const char* const kParameterFileWildcard = "Stavik parameters file (*.ini)|*.ini";

}  // namespace

wxString stkFrameMain::GetChosenPath(const wxFileDialog& dialog) const {
    return dialog.GetPath();
}

void stkFrameMain::OnLoadParameters(wxCommandEvent& event) {
    wxFileDialog dialog(this, _("Select a file"), wxEmptyString, wxEmptyString, kParameterFileWildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxString path = GetChosenPath(dialog);

    wxBusyCursor busy;
    stkParameters parameters;
    // Read into a new set and not into the form, so a file that fails to load changes nothing on
    // the screen.
    if (!parameters.LoadFromFile(path)) return;
    if (!SetParamsToGui(parameters)) return;
    // Taken over only after the set has been both read and shown; a refused file leaves the
    // earlier processing settings in force.
    m_processing = parameters.processingParameters;
    WarnOfFixedProcessing(path, m_processing);
    stkConfig::WriteString("/LastOpened", path);
}

// Compares the three optional settings of the file with the user's preferences. One that the file
// leaves unset is not reported. The values from FromPreferences are read without a test, so it has
// to set all three.
void stkFrameMain::WarnOfFixedProcessing(const wxString& path, const ProcessingParameters& fixed) {
    const ProcessingParameters preferences = ProcessingParameters::FromPreferences();
    wxString differences;
    // Puts "; " between differences but not before the first, so an empty text still means that
    // there are none.
    auto add = [&differences](const wxString& difference) {
        if (!differences.empty()) differences += "; ";
        differences += difference;
    };
    if (fixed.precision && *fixed.precision != *preferences.precision) {
        add(wxString::Format(_("precision %s (preferences: %s)"), FormatDouble(*fixed.precision),
                             FormatDouble(*preferences.precision)));
    }
    if (fixed.avoidStraightPatterns && *fixed.avoidStraightPatterns != *preferences.avoidStraightPatterns) {
        add(wxString::Format(_("avoid straight patterns %s (preferences: %s)"), YesNo(*fixed.avoidStraightPatterns),
                             YesNo(*preferences.avoidStraightPatterns)));
    }
    if (fixed.zeroIsNodata && *fixed.zeroIsNodata != *preferences.zeroIsNodata) {
        add(wxString::Format(_("0 as nodata %s (preferences: %s)"), YesNo(*fixed.zeroIsNodata),
                             YesNo(*preferences.zeroIsNodata)));
    }
    if (differences.empty()) return;
    wxLogWarning(_("The parameter file %s fixes settings that change the results: %s. The runs added to the queue "
                   "use them, not your preferences, until another parameter file is loaded."),
                 path, differences);
}

void stkFrameMain::OnSaveParameters(wxCommandEvent& event) {
    // The dialog asks before replacing the file that the user chose.
    wxFileDialog dialog(this, _("Select a path to save the file"), wxEmptyString, wxEmptyString,
                        kParameterFileWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    if (dialog.ShowModal() != wxID_OK) return;
    wxString path = GetChosenPath(dialog);

    wxBusyCursor busy;
    stkParameters parameters;
    // Comes before the question about replacing a file, so a form with a wrong number ends the
    // save without asking anything.
    if (!ExtractParamsFromGui(parameters)) return;

    // The ending is added and not exchanged: "set.txt" becomes "set.txt.ini". The comparison minds
    // the case of the letters.
    if (wxFileName(path).GetExt() != "ini") {
        path += ".ini";
        // The dialog never saw this name and could not warn about it.
        if (PathExists(path)) {
            wxMessageDialog ask(this, wxString::Format(_("The file %s already exists. Do you want to replace it?"), path),
                                _("Save parameters"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
            // Anything but Yes gives up the save before a file is touched.
            if (ask.ShowModal() != wxID_YES) return;
        }
    }
    parameters.SaveToFile(path);
    stkConfig::WriteString("/LastOpened", path);
}

wxString stkFrameMain::FindHelpBook() {
    wxArrayString folders;
    // Resolved from the start-up folder and not from the current one, which the file dialogs may
    // change through wxFD_CHANGE_DIR.
    for (const char* relative : {"help", "../help", "../../help"}) folders.Add(ResolveStartupPath(relative));
    folders.Add(GetExecutableFolder() + "help");
    folders.Add(GetExecutableFolder() + "../share/stavik/help");
    for (const wxString& folder : folders) {
        wxFileName book(folder, kHelpBookName);
        // Removes the ".." parts and makes the path absolute, so the result does not depend on the
        // current folder.
        book.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        if (book.FileExists()) return book.GetFullPath();
    }
    return wxEmptyString;
}

// Adds the book to the controller once; later calls return at once. A failure is not kept, so a
// book put in place meanwhile is found at the next request.
bool stkFrameMain::LoadHelpBook() {
    if (m_helpBookLoaded) return true;
    if (!m_helpController) return false;
    const wxString book = FindHelpBook();
    if (book.IsEmpty()) {
        wxLogError(_("The help cannot be shown: its book \"%s\" was not found in the folder \"help\" of %s nor "
                     "beside the program."),
                   kHelpBookName, GetStartupFolder());
        return false;
    }
    if (!m_helpController->AddBook(wxFileName(book))) {
        wxLogError(_("The help cannot be shown: its book %s could not be read."), book);
        return false;
    }
    m_helpBookLoaded = true;
    return true;
}

void stkFrameMain::OnHelp(wxCommandEvent& event) {
    // True also means that the controller exists, since the book can only be marked as loaded
    // through it.
    if (!LoadHelpBook()) return;
    m_helpController->DisplayContents();
}

bool stkFrameMain::OpenWebPage(const wxString& url) {
    return wxLaunchDefaultBrowser(url, wxBROWSER_NEW_WINDOW);
}

void stkFrameMain::OpenPage(const wxString& url) {
    // OpenWebPage only reports success or failure; the message for the user is given here for all
    // the page commands.
    if (!OpenWebPage(url)) wxLogError(_("The web page %s could not be opened in a browser."), url);
}

void stkFrameMain::OnSupport(wxCommandEvent& event) {
    OpenPage(GetSupportPage());
}

void stkFrameMain::OnReportBug(wxCommandEvent& event) {
    OpenPage(GetBugReportPage());
}

void stkFrameMain::OnSuggestImprovement(wxCommandEvent& event) {
    OpenPage(GetSuggestionPage());
}

void stkFrameMain::OnWebsite(wxCommandEvent& event) {
    OpenPage(GetWebsite());
}

void stkFrameMain::OnStartRun(wxCommandEvent& event) {
    wxBusyCursor busy;
    Freeze();
    // A local set read at the click, so later changes in the form do not reach a run that is
    // already queued.
    stkParameters parameters;
    // The door of the batch run: a set refused here takes no run id and queues nothing; an
    // accepted one has its run folder claimed for the run.
    if (ExtractParamsFromGui(parameters) && AdmitRun(parameters)) m_runQueue->Add(parameters);
    Layout();
    Thaw();
}

bool stkFrameMain::LaunchRunThread(stkThreadRun* thread) {
    // Starts the thread and does not wait for it; false tells the queue that it could not be
    // started.
    return thread->Run() == wxTHREAD_NO_ERROR;
}

void stkFrameMain::OnClose(wxCloseEvent& event) {
    if (m_closing) {
        // Already closing: the window waits for its run.
        if (event.CanVeto()) event.Veto();
        return;
    }
    // Set before the wait begins, so a second close request takes the branch above and does not
    // start another wait.
    m_closing = true;
    wxBeginBusyCursor();
    // The window goes on handling its events (painting, the run's progress and end) while it
    // waits: the run's finished event ends the close.
    wxWindow* parent = m_nativeWindowLost ? nullptr : this;
    // WaitAtClose returning false means the close can be finished at once; otherwise the callback
    // finishes it later.
    if (!m_runQueue->WaitAtClose(parent, [this]() { FinishClose(); })) FinishClose();
}

// Reached from OnClose, from the queue's callback and from the timer. It returns without effect
// until the run has ended and no modal loop is open, and completes only once.
void stkFrameMain::FinishClose() {
    if (m_closed) return;
    // Nothing is scheduled here: the queue's callback calls again when the run is over.
    if (m_runQueue->IsRunning()) return;
    // A question asked meanwhile waits for its answer in a loop of its own, with this window and
    // the dialog of the close as its parents.
    if (IsInsideModalLoop()) {
        // Tries again every 50 milliseconds until the question has been answered.
        m_closeTimer.StartOnce(50);
        return;
    }
    // Set before the windows go, so that a late call returns at the top and the destructor does
    // not end the busy cursor a second time.
    m_closed = true;
    m_runQueue->DestroyWindows();
    Destroy();
    // The runs and their panels go while the windows that hold the panels still exist (the
    // framework deletes destroyed windows later).
    m_runQueue->DeleteQueuedRuns();
    wxEndBusyCursor();
}

void stkFrameMain::CloseCancellingRun() {
    // The cancel goes first, so that the close started below has only the stopping of the run to
    // wait for.
    m_runQueue->CancelRunning();
    // A dialog of the framework that waits for an answer would hold the end of the close.
    for (wxWindow* window : wxTopLevelWindows) {
        wxDialog* dialog = wxDynamicCast(window, wxDialog);
        // Ending the dialog lets its modal loop return, after which FinishClose can pass its
        // check.
        if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    }
    // When a close is already waiting, the cancel is enough: the end of the run completes it.
    if (!m_closing) Close(true);
}

void stkFrameMain::OnNativeWindowLost(wxCommandEvent& event) {
    // Set before Close, because OnClose reads it to decide whether the waiting dialog may have
    // this window as its parent.
    m_nativeWindowLost = true;
    if (!m_closing) Close(true);
}
