#include "stkFrameMain.h"

#include <algorithm>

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
#include "params/stkModelCatalogue.h"
#include "params/stkOptionChecks.h"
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
#include "stkParameterPanel.h"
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
    m_closeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FinishClose(); });
    Bind(stkEVT_NATIVE_WINDOW_LOST, &stkFrameMain::OnNativeWindowLost, this);
    m_panelMain->Bind(wxEVT_CHILD_FOCUS, &stkFrameMain::OnFormChildFocus, this);
    m_nativeWindowWatch = WatchNativeWindowLoss(this);
    ApplyFontAndColour(this);
    WidenLabelColumn();
}

stkFrameMain::~stkFrameMain() {
    m_closeTimer.Stop();
    StopWatchingNativeWindowLoss(this, m_nativeWindowWatch);
    ForgetMainWindow(this);
    Unbind(stkEVT_UPDATE_STATUS, &stkFrameMain::OnUpdateStatus, this);
    // A window destroyed without being closed, or while its close waits (an exception hook, a
    // test), must not leave a run thread sending events to it: the queue cancels and waits for it,
    // deletes the queued runs and the dialog of the close, and unbinds the run events.
    m_runQueue.reset();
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

    // The engine knows models that users are not offered ("Conefall (no topo)"): the layout makes
    // their entries, last in their choice, and they go here.
    for (stkModelKind kind : GetModelKinds()) {
        const std::vector<const stkWindowEntry*>& entries = GetWindowEntries(kind);
        for (size_t i = entries.size(); i-- > 0;) {
            if (!entries[i]->offered) ChoiceOf(kind)->Delete(static_cast<unsigned>(i));
        }
    }

    // Leaves room on the right for the runs window.
    Move(GetPosition().x - 250, GetPosition().y);
    KeepOnDisplay();

    const double scale = std::max(1.0, wxGetDisplayPPI().x / 96.0);
    InitButtonBitmaps(scale);

    m_runQueue->CreateRunsWindow();
    PlaceRunsWindow();
    GetFrameRuns()->Show();

    m_helpController = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this);
    // A missing book is told when the user asks for the help.
    wxLogNull quiet;
    LoadHelpBook();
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
    SetAlgoPanel(stkModelKind::Spreading, selection);
}

void stkFrameMain::SetPersistenceAlgoPanel(int selection) {
    SetAlgoPanel(stkModelKind::Persistence, selection);
}

void stkFrameMain::SetFrictionAlgoPanel(int selection) {
    SetAlgoPanel(stkModelKind::Friction, selection);
}

void stkFrameMain::RefreshLayout() {
    // The panel's remembered best size predates the parameter panels just put in.
    m_panelMain->InvalidateBestSize();
    m_scrolledMain->InvalidateBestSize();
    if (m_formWidth <= 0) m_formWidth = GetSize().GetWidth();
    // The whole form at its width...
    m_panelMain->Layout();
    wxSize full = ClientToWindowSize(m_sizerMain->GetMinSize());
    full.SetWidth(m_formWidth);
    // ...unless the display is smaller: then the form scrolls inside the window.
    const wxSize fitted = FitOnDisplay(full);
    // The size that was pinned before would hold the new one back.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetClientSize(WindowToClientSize(fitted));
    SetSizeHints(fitted, fitted);
    m_scrolledMain->FitInside();
    Layout();
}

wxRect stkFrameMain::GetDisplayArea() const {
    const int display = wxDisplay::GetFromWindow(this);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

wxSize stkFrameMain::FitOnDisplay(const wxSize& full) const {
    const wxRect area = GetDisplayArea();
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
    if (show && changed) {
        for (wxPanel* panel : {m_panelDirAlgo, m_panelPersistenceAlgo, m_panelFrictionAlgo}) {
            if (panel) MatchFieldHeights(panel, m_textSourcesValue->GetSize().GetHeight());
        }
        RefreshLayout();
        KeepOnDisplay();
        PlaceRunsWindow();
    }
    return changed;
}

void stkFrameMain::KeepOnDisplay() {
    const wxRect area = GetDisplayArea();
    wxRect frame = GetRect();
    if (frame.GetBottom() > area.GetBottom()) frame.y -= frame.GetBottom() - area.GetBottom();
    if (frame.GetRight() > area.GetRight()) frame.x -= frame.GetRight() - area.GetRight();
    frame.x = std::max(frame.x, area.GetLeft());
    frame.y = std::max(frame.y, area.GetTop());
    Move(frame.GetPosition());
}

void stkFrameMain::OnFormChildFocus(wxChildFocusEvent& event) {
    event.Skip();
    wxWindow* focused = event.GetWindow();
    if (!focused || focused == m_panelMain) return;
    // Where the control is in the form, and the part of the form in view, in pixels.
    const wxRect control(m_panelMain->ScreenToClient(focused->GetScreenPosition()), focused->GetSize());
    int stepX = 0, stepY = 0, startX = 0, startY = 0;
    m_scrolledMain->GetScrollPixelsPerUnit(&stepX, &stepY);
    m_scrolledMain->GetViewStart(&startX, &startY);
    if (stepX <= 0 || stepY <= 0) return;
    const wxRect view(wxPoint(startX * stepX, startY * stepY), m_scrolledMain->GetClientSize());
    if (view.Contains(control)) return;
    // The least scrolling that shows the whole control (its top and left side when it is larger
    // than the view).
    auto start = [](int from, int size, int viewStart, int viewSize, int step) {
        int pixels = viewStart;
        if (from + size > viewStart + viewSize) pixels = from + size - viewSize;
        if (from < pixels) pixels = from;
        return pixels > viewStart ? (pixels + step - 1) / step : pixels / step;
    };
    m_scrolledMain->Scroll(start(control.x, control.width, view.x, view.width, stepX),
                           start(control.y, control.height, view.y, view.height, stepY));
}

stkFrameRuns* stkFrameMain::GetFrameRuns() const {
    return m_runQueue ? m_runQueue->GetFrameRuns() : nullptr;
}

stkDialogClosing* stkFrameMain::GetDialogClosing() const {
    return m_runQueue ? m_runQueue->GetDialogClosing() : nullptr;
}

void stkFrameMain::PlaceRunsWindow() {
    stkFrameRuns* frameRuns = GetFrameRuns();
    if (!frameRuns) return;
    const wxRect area = GetDisplayArea();
    const wxRect form = GetRect();
    wxRect runs = frameRuns->GetRect();
    runs.y = std::max(area.GetTop(), std::min(form.y, area.GetBottom() + 1 - runs.height));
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
    // Where installing ends the program, a run under way is cut short: the offer asks first.
    stkUpdateOffer offer(this, GetUpdateChecker(), [this]() { return m_runQueue->IsRunning(); });
    if (offer.Run() != stkUpdateOffer::Outcome::InstallerStarted) return;
    // The installer replaces the program, which ends through its normal clean-up. The user agreed
    // to cut a run under way short: it is cancelled, not waited for to its end.
    m_runQueue->EndRunThread(true);
    Close(true);
}

namespace {

// Reads a number typed in a field; logs the message and returns false when it is not one.
bool ReadNumber(const wxTextCtrl* field, double& value, const wxString& message) {
    if (ToDouble(field->GetValue(), value)) return true;
    wxLogError(message);
    return false;
}

// A number as the fields show it: every digit that the parameter set holds.
void ShowNumber(wxTextCtrl* field, double value) {
    field->ChangeValue(FormatDouble(value));
}

// A kind's block of the parameter set as a new one: only the options of the chosen model are read.
void ClearModelBlock(stkParameters& parameters, stkModelKind kind) {
    switch (kind) {
        case stkModelKind::Friction: parameters.SetFriction(FrictionParameters()); break;
        case stkModelKind::Persistence: parameters.persistenceParameters = PersistenceParameters(); break;
        case stkModelKind::Spreading:
        default: parameters.spreadingParameters = SpreadingParameters(); break;
    }
}

void LogUnrecognized(stkModelKind kind) {
    wxLogError("%s", wxGetTranslation(wxString::FromUTF8(GetModelKind(kind).unrecognizedInWindow)));
}

// The named panels of the entries that have one; an entry with fields and no named panel gets a
// panel of its fields alone.
template <typename Panel>
stkParameterPanel* MakePanel(wxWindow* parent) {
    return new Panel(parent);
}

struct NamedPanel {
    const stkWindowEntry& (*entry)();
    stkParameterPanel* (*make)(wxWindow* parent);
};

const NamedPanel kNamedPanels[] = {
    {&stkPanelDirHomgrenModified::Entry, &MakePanel<stkPanelDirHomgrenModified>},
    {&stkPanelDirHomgren::Entry, &MakePanel<stkPanelDirHomgren>},
    {&stkPanelDirGamma::Entry, &MakePanel<stkPanelDirGamma>},
    {&stkPanelPersistenceWeights::Entry, &MakePanel<stkPanelPersistenceWeights>},
    {&stkPanelPersistenceDirMemory::Entry, &MakePanel<stkPanelPersistenceDirMemory>},
    {&stkPanelFrictionTravelAngle::Entry, &MakePanel<stkPanelFrictionTravelAngle>},
    {&stkPanelFrictionTravelAngleVar::Entry, &MakePanel<stkPanelFrictionTravelAngleVar>},
    {&stkPanelFrictionPerla::Entry, &MakePanel<stkPanelFrictionPerla>},
};

// The panel of an entry; null for an entry without fields.
stkParameterPanel* NewPanel(wxWindow* parent, const stkWindowEntry& entry) {
    if (entry.fieldsNb == 0) return nullptr;
    for (const NamedPanel& named : kNamedPanels) {
        if (&named.entry() == &entry) return named.make(parent);
    }
    return new stkParameterPanel(parent, entry);
}

}  // namespace

stkFrameMain::FormNaming::FormNaming(const stkFrameMain& frame)
    : m_velocityGiven(frame.m_checkVelocityLimit->GetValue()), m_velocityLabel(frame.m_labelMaxVelocity->GetLabel()) {
    for (stkModelKind kind : GetModelKinds()) {
        const wxChoice* choice = frame.ChoiceOf(kind);
        m_entries.push_back(frame.EntryAt(kind, choice->GetSelection()));
    }
}

wxString stkFrameMain::FormNaming::Where(const stkModelOption& option, const wxString& value) const {
    if (option.id == stkOptionId::MaxVelocity) {
        return wxString::Format(_("%s in the field \"%s\""), value, m_velocityLabel);
    }
    for (const stkWindowEntry* entry : m_entries) {
        const stkWindowField* field = entry ? FindWindowField(*entry, option.id) : nullptr;
        if (!field) continue;
        return wxString::Format(_("%s in the field \"%s\" of %s"), value, wxString::FromUTF8(field->label),
                                wxString::FromUTF8(entry->label));
    }
    return stkOptionNaming::Where(option, value);
}

bool stkFrameMain::FormNaming::IsGiven(const stkModelOption& option) const {
    // Every field is typed by the user; the velocity limit only when its box is checked.
    return option.id != stkOptionId::MaxVelocity || m_velocityGiven;
}

wxChoice* stkFrameMain::ChoiceOf(stkModelKind kind) const {
    switch (kind) {
        case stkModelKind::Friction: return m_choiceFrictionAlgo;
        case stkModelKind::Persistence: return m_choicePersistenceAlgo;
        case stkModelKind::Spreading:
        default: return m_choiceDirAlgo;
    }
}

wxPanel*& stkFrameMain::PanelOf(stkModelKind kind) {
    switch (kind) {
        case stkModelKind::Friction: return m_panelFrictionAlgo;
        case stkModelKind::Persistence: return m_panelPersistenceAlgo;
        case stkModelKind::Spreading:
        default: return m_panelDirAlgo;
    }
}

wxSizer* stkFrameMain::PlaceholderOf(stkModelKind kind) const {
    switch (kind) {
        case stkModelKind::Friction: return m_sizerFrictionAlgoPanel;
        case stkModelKind::Persistence: return m_sizerPersistenceAlgoPanel;
        case stkModelKind::Spreading:
        default: return m_sizerDirAlgoPanel;
    }
}

const stkWindowEntry* stkFrameMain::EntryAt(stkModelKind kind, int selection) const {
    const std::vector<const stkWindowEntry*>& entries = GetWindowEntries(kind);
    // A negative selection (none) is outside too.
    if (static_cast<unsigned>(selection) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(selection)];
}

int stkFrameMain::IndexOf(const stkWindowEntry& entry) {
    const std::vector<const stkWindowEntry*>& entries = GetWindowEntries(entry.kind);
    return static_cast<int>(std::find(entries.begin(), entries.end(), &entry) - entries.begin());
}

void stkFrameMain::SetAlgoPanel(stkModelKind kind, int selection) {
    const stkWindowEntry* entry = EntryAt(kind, selection);
    if (!entry) LogUnrecognized(kind);
    wxPanel* panel = entry ? NewPanel(m_panelMain, *entry) : nullptr;
    ReplacePanel(PlaceholderOf(kind), PanelOf(kind), panel, ChoiceOf(kind));
}

bool stkFrameMain::ExtractParamsFromGui(stkParameters& parameters) {
    parameters.processingParameters = m_processing;
    if (!ReadSourceRows(parameters)) return false;
    if (!ReadModelBlock(stkModelKind::Spreading, parameters)) return false;
    if (!ReadModelBlock(stkModelKind::Persistence, parameters)) return false;
    if (!ReadModelBlock(stkModelKind::Friction, parameters)) return false;
    if (!ReadVelocityLimit(parameters)) return false;
    parameters.SetOutputDir(m_dirPickerOutput->GetPath());
    OutputParameters outputs;
    for (size_t type = 0; type < kOutputTypesNb; ++type) outputs.Select(type, m_checkOutputs[type]->GetValue());
    parameters.outputParameters = outputs;
    return true;
}

bool stkFrameMain::ReadSourceRows(stkParameters& parameters) {
    parameters.demPath = m_filePickerDem->GetPath();
    parameters.sourcesPath = m_filePickerSources->GetPath();
    parameters.runName = m_textRunName->GetValue();
    const int condition = m_choiceSourcesCondition->GetSelection();
    if (condition < EQ || condition > LE) {
        wxLogError(_("Unrecognized source operator."));
        return false;
    }
    parameters.sourceCondition = condition;
    if (!ReadNumber(m_textSourcesValue, parameters.sourceValue,
                    _("Wrong number format provided for the source value."))) {
        return false;
    }
    parameters.useSourceValue = m_checkSourcesUseValue->GetValue();
    return true;
}

bool stkFrameMain::ReadModelBlock(stkModelKind kind, stkParameters& parameters) {
    const stkWindowEntry* entry = EntryAt(kind, ChoiceOf(kind)->GetSelection());
    if (!entry) {
        LogUnrecognized(kind);
        return false;
    }
    ClearModelBlock(parameters, kind);
    GetAlgorithm(parameters, kind) = entry->word;
    if (entry->fixes) GetOption(entry->fixedOption).number(parameters) = entry->fixedValue;
    auto* panel = dynamic_cast<stkParameterPanel*>(PanelOf(kind));
    if (entry->fieldsNb == 0) return true;
    // The panel is the entry's whenever the choice shows the entry.
    if (!panel || &panel->GetEntry() != entry) {
        LogUnrecognized(kind);
        return false;
    }
    return panel->ReadFields(parameters);
}

bool stkFrameMain::ReadVelocityLimit(stkParameters& parameters) {
    // Unchecked, the field is not read: no limit.
    if (!m_checkVelocityLimit->GetValue()) return true;
    return ReadNumber(m_textMaxVelocity, parameters.frictionParameters.maxVelocity,
                      _("Wrong number format provided for the velocity limit."));
}

bool stkFrameMain::SetParamsToGui(const stkParameters& parameters) {
    Freeze();
    // Whatever the way out, the window is laid out again and thawed.
    struct Relayout {
        stkFrameMain* frame;
        ~Relayout() {
            frame->RefreshLayout();
            frame->Thaw();
        }
    } relayout{this};

    if (!ShowSourceRows(parameters)) return false;
    if (!ShowModelBlock(stkModelKind::Spreading, parameters)) return false;
    m_choicePersistenceAlgo->Enable();
    if (!ShowModelBlock(stkModelKind::Persistence, parameters)) return false;
    if (!ShowModelBlock(stkModelKind::Friction, parameters)) return false;
    ShowVelocityLimit(parameters.frictionParameters.maxVelocity);
    m_dirPickerOutput->SetPath(parameters.outputDir);
    for (size_t type = 0; type < kOutputTypesNb; ++type) {
        m_checkOutputs[type]->SetValue(parameters.outputParameters.IsSelected(type));
    }
    return true;
}

bool stkFrameMain::ShowSourceRows(const stkParameters& parameters) {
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
    return true;
}

bool stkFrameMain::ShowModelBlock(stkModelKind kind, const stkParameters& parameters) {
    // A model that no offered entry shows ("conefall", "fairfield") is refused rather than shown
    // as another one.
    const stkWindowEntry* entry = FindWindowEntry(parameters, kind);
    if (!entry) {
        LogUnrecognized(kind);
        return false;
    }
    const int selection = IndexOf(*entry);
    ChoiceOf(kind)->SetSelection(selection);
    SetAlgoPanel(kind, selection);
    auto* panel = dynamic_cast<stkParameterPanel*>(PanelOf(kind));
    return !panel || panel->ShowFields(parameters);
}

void stkFrameMain::ShowVelocityLimit(double maxVelocity) {
    const bool velocityLimit = maxVelocity > 0;
    m_checkVelocityLimit->SetValue(velocityLimit);
    if (velocityLimit) {
        ShowNumber(m_textMaxVelocity, maxVelocity);
    } else {
        m_textMaxVelocity->ChangeValue(wxEmptyString);
    }
    m_textMaxVelocity->Enable(velocityLimit);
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
    if (!parameters.LoadFromFile(path)) return;
    if (!SetParamsToGui(parameters)) return;
    m_processing = parameters.processingParameters;
    WarnOfFixedProcessing(path, m_processing);
    stkConfig::WriteString("/LastOpened", path);
}

void stkFrameMain::WarnOfFixedProcessing(const wxString& path, const ProcessingParameters& fixed) {
    const ProcessingParameters preferences = ProcessingParameters::FromPreferences();
    wxString differences;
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
    if (!ExtractParamsFromGui(parameters)) return;

    if (wxFileName(path).GetExt() != "ini") {
        path += ".ini";
        // The dialog never saw this name and could not warn about it.
        if (PathExists(path)) {
            wxMessageDialog ask(this, wxString::Format(_("The file %s already exists. Do you want to replace it?"), path),
                                _("Save parameters"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
            if (ask.ShowModal() != wxID_YES) return;
        }
    }
    parameters.SaveToFile(path);
    stkConfig::WriteString("/LastOpened", path);
}

wxString stkFrameMain::FindHelpBook() {
    wxArrayString folders;
    for (const char* relative : {"help", "../help", "../../help"}) folders.Add(ResolveStartupPath(relative));
    folders.Add(GetExecutableFolder() + "help");
    folders.Add(GetExecutableFolder() + "../share/stavik/help");
    for (const wxString& folder : folders) {
        wxFileName book(folder, kHelpBookName);
        book.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        if (book.FileExists()) return book.GetFullPath();
    }
    return wxEmptyString;
}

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
    if (!LoadHelpBook()) return;
    m_helpController->DisplayContents();
}

bool stkFrameMain::OpenWebPage(const wxString& url) {
    return wxLaunchDefaultBrowser(url, wxBROWSER_NEW_WINDOW);
}

void stkFrameMain::OpenPage(const wxString& url) {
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
    stkParameters parameters;
    // The door of the batch run: a set refused here takes no run id and queues nothing; an
    // accepted one has its run folder claimed for the run.
    // A value that the checks refuse is told by the field that holds it.
    if (ExtractParamsFromGui(parameters) && AdmitRun(parameters, FormNaming(*this))) m_runQueue->Add(parameters);
    Layout();
    Thaw();
}

bool stkFrameMain::LaunchRunThread(stkThreadRun* thread) {
    return thread->Run() == wxTHREAD_NO_ERROR;
}

void stkFrameMain::OnClose(wxCloseEvent& event) {
    if (m_closing) {
        // Already closing: the window waits for its run.
        if (event.CanVeto()) event.Veto();
        return;
    }
    m_closing = true;
    wxBeginBusyCursor();
    // The window goes on handling its events (painting, the run's progress and end) while it
    // waits: the run's finished event ends the close.
    wxWindow* parent = m_nativeWindowLost ? nullptr : this;
    if (!m_runQueue->WaitAtClose(parent, [this]() { FinishClose(); })) FinishClose();
}

void stkFrameMain::FinishClose() {
    if (m_closed) return;
    if (m_runQueue->IsRunning()) return;
    // A question asked meanwhile waits for its answer in a loop of its own, with this window and
    // the dialog of the close as its parents.
    if (IsInsideModalLoop()) {
        m_closeTimer.StartOnce(50);
        return;
    }
    m_closed = true;
    m_runQueue->DestroyWindows();
    Destroy();
    // The runs and their panels go while the windows that hold the panels still exist (the
    // framework deletes destroyed windows later).
    m_runQueue->DeleteQueuedRuns();
    wxEndBusyCursor();
}

void stkFrameMain::CloseCancellingRun() {
    m_runQueue->CancelRunning();
    // A dialog of the framework that waits for an answer would hold the end of the close.
    for (wxWindow* window : wxTopLevelWindows) {
        wxDialog* dialog = wxDynamicCast(window, wxDialog);
        if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    }
    if (!m_closing) Close(true);
}

void stkFrameMain::OnNativeWindowLost(wxCommandEvent& event) {
    m_nativeWindowLost = true;
    if (!m_closing) Close(true);
}
