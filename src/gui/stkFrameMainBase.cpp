/*
 * Builds the main window's controls, sizers and menus once, in the constructor, and connects them
 * to the virtual handlers. The sections are stacked top to bottom in one vertical sizer, so the
 * order of the Build calls is the order on the screen and also the order in which the controls are
 * created. The parent panel and that sizer must exist before the first section, and the fit must
 * follow the last one, because it measures what the sections added. The menus hand their commands
 * back as a list, which the binding step at the end takes together with the control events. The
 * helpers at the top keep fonts, colours and widths uniform.
 */
#include "stkFrameMainBase.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

// The literals join into one string in which fields are separated by bars. The bar that opens a
// line ends the pattern before it, and the line break after it belongs to the next description. A
// new format needs its own description and pattern pair, and its pattern added to the first entry
// too, or the combined choice will not list its files.
const char* const kRasterFileFilter =
    "all supported formats|*.tif;*.asc;*.txt;*.xyz;*.adf;*.img;*.dem;*.bil;*.bip;*.bsq;*.grd;*.sdat;*.sg-grd-z;*."
    "|\nGeoTIFF (*.tif)|*.tif"
    "|\nASCII Grid (*.asc, *.txt, *.xyz)|*.asc;*.txt;*.xyz"
    "|\nESRI raster (*., *.adf)|*.;*.adf"
    "|\nESRI BIL (*.bil)|*.bil"
    "|\nESRI BIP (*.bip)|*.bip"
    "|\nESRI BSQ (*.bsq)|*.bsq"
    "|\nErdas Imagine (*.img)|*.img"
    "|\nGolden Software Surfer 7 Binary Grid (*.grd)|*.grd"
    "|\nR Raster (*.grd)|*.grd"
    "|\nSAGA GIS Binary Grid (*.sdat, *.sg-grd-z)|*.sdat;*.sg-grd-z"
    "|\nUSGS ASCII DEM (*.dem)|*.dem"
    "|\nXYZ point cloud (*.xyz)|*.xyz"
    "|\nall files (*.*)|*.*";

namespace {

const wxColour kWhite(255, 255, 255);
// Centred vertically, with a border on the left, the right and the top.
const int kCentredLeftRightTop = wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP;

// The size is absolute and does not follow the font of the parent: the section titles ask for 13
// points and the field labels for 10.
wxFont PointFont(int points) {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString);
}

// A label that never wraps, at the given width (-1: its own) and point size (0: the default font).
wxStaticText* NewLabel(wxWindow* parent, const wxString& text, int width, int points, long style = 0) {
    wxStaticText* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxSize(width, -1), style);
    label->Wrap(-1);
    if (points > 0) label->SetFont(PointFont(points));
    return label;
}

// The text control beside the button lets a path be typed as well as browsed for. The flag that
// demands an existing file goes only with the open style, so the two have to stay together.
wxFilePickerCtrl* NewRasterPicker(wxWindow* parent) {
    wxFilePickerCtrl* picker =
        new wxFilePickerCtrl(parent, wxID_ANY, wxEmptyString, "Select a file", kRasterFileFilter, wxDefaultPosition,
                             wxDefaultSize, wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_SMALL | wxFLP_USE_TEXTCTRL);
    picker->SetBackgroundColour(kWhite);
    return picker;
}

// Zero rows means that the grid adds rows as items arrive, filling each from left to right. The
// gaps are zero because the spacing comes from the borders of the items. Columns count from 0, so
// growing column 1 needs a grid of at least two columns; it takes the spare width while the label
// column keeps its own.
wxFlexGridSizer* NewGrid(int columns, bool secondColumnGrows) {
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, columns, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    if (secondColumnGrows) grid->AddGrowableCol(1);
    return grid;
}

// The first entry is selected at once, so a choice does not start without a selection; the list
// must therefore not be empty. Selecting from code sends no choice event, so no handler runs for
// it.
wxChoice* NewChoice(wxWindow* parent, const wxArrayString& entries, int width, bool white) {
    wxChoice* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(width, -1), entries);
    choice->SetSelection(0);
    if (white) choice->SetBackgroundColour(kWhite);
    return choice;
}

// The order of the texts is kept, and it gives each entry the index by which the choice selects
// it.
wxArrayString Entries(std::initializer_list<const char*> texts) {
    wxArrayString entries;
    for (const char* text : texts) entries.Add(text);
    return entries;
}

}  // namespace

stkFrameMainBase::stkFrameMainBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    // Only the width has a minimum, 500 pixels; -1 leaves the height free, and the default maximum
    // sets no upper limit.
    SetSizeHints(wxSize(500, -1), wxDefaultSize);
    SetBackgroundColour(kWhite);
    BuildForm();
    BuildProjectFiles();
    BuildSpreading();
    BuildFriction();
    BuildVelocity();
    BuildOutputs();
    BuildRunRow();
    FitForm();
    const std::vector<MenuBinding> menuBindings = BuildMenus();
    // Centring uses the current size, so it has to come after FitForm has set it.
    Centre(wxBOTH);
    BindHandlers(menuBindings);
}

// Creates the parents that the sections build on. The sizers are only allocated here; FitForm
// attaches them to their windows once they are filled.
void stkFrameMainBase::BuildForm() {
    m_sizerFrame = new wxBoxSizer(wxVERTICAL);
    // The form scrolls inside the window on a display shorter or narrower than the form. It
    // scrolls as one panel: scrolling moves the scrolled window's children, and GTK refuses to move
    // a hidden one (the update button) with a CRITICAL message.
    m_scrolledMain = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL);
    // A scrolled window scrolls only in the directions that have a step above zero, so both are
    // set.
    m_scrolledMain->SetScrollRate(kFormScrollStep, kFormScrollStep);
    m_scrolledMain->SetBackgroundColour(kWhite);
    m_panelMain = new wxPanel(m_scrolledMain, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panelMain->SetBackgroundColour(kWhite);
    m_sizerMain = new wxBoxSizer(wxVERTICAL);
}

void stkFrameMainBase::BuildProjectFiles() {
    wxPanel* p = m_panelMain;
    wxBoxSizer* header = new wxBoxSizer(wxHORIZONTAL);
    // The title takes the spare width of the row (proportion 1), which pushes the update button to
    // the right edge.
    m_titleProjectFiles = NewLabel(p, "Project files", -1, 13);
    header->Add(m_titleProjectFiles, 1, wxALL, 5);
    m_buttonUpdateAvailable =
        new wxButton(p, wxID_ANY, "Update available!", wxDefaultPosition, wxSize(-1, 20), wxBORDER_NONE);
    // A sizer reserves no room for a hidden control, so showing the button later needs a new
    // layout for it to get its place.
    m_buttonUpdateAvailable->Hide();
    header->Add(m_buttonUpdateAvailable, 0, wxALL, 5);
    // This row is the one item of the main sizer with a proportion above 0, so it takes any height
    // the panel has beyond what the form needs; the sections below keep their heights.
    m_sizerMain->Add(header, 1, wxEXPAND, 5);

    wxFlexGridSizer* files = NewGrid(2, true);
    m_labelDem = NewLabel(p, "Digital Elevation Model", kLabelColumnWidth, 10);
    files->Add(m_labelDem, 0, kCentredLeftRightTop, 5);
    m_filePickerDem = NewRasterPicker(p);
    files->Add(m_filePickerDem, 0, wxEXPAND | kCentredLeftRightTop, 5);
    m_labelSources = NewLabel(p, "Source areas", kLabelColumnWidth, 10);
    files->Add(m_labelSources, 0, kCentredLeftRightTop, 5);
    m_filePickerSources = NewRasterPicker(p);
    files->Add(m_filePickerSources, 0, wxEXPAND | kCentredLeftRightTop, 5);
    // An empty cell under the labels moves the source condition into the second column, below the
    // picker it belongs to. Without it the condition would land in the label column.
    files->Add(0, 0, 0, 0, 5);
    files->Add(BuildSourceCondition(), 1, wxEXPAND, 5);
    m_sizerMain->Add(files, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);
}

wxSizer* stkFrameMainBase::BuildSourceCondition() {
    wxPanel* p = m_panelMain;
    wxBoxSizer* condition = new wxBoxSizer(wxHORIZONTAL);
    m_choiceSourcesCondition = NewChoice(p, Entries({"=", ">", ">=", "<", "<="}), 65, true);
    // Replaces the first entry that NewChoice selected: index 1 is ">", which together with the
    // "0" in the field below makes the starting condition "> 0".
    m_choiceSourcesCondition->SetSelection(1);
    condition->Add(m_choiceSourcesCondition, 0, kCentredLeftRightTop, 5);
    m_textSourcesValue = new wxTextCtrl(p, wxID_ANY, "0", wxDefaultPosition, wxSize(70, -1));
    m_textSourcesValue->SetBackgroundColour(kWhite);
    condition->Add(m_textSourcesValue, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    condition->Add(20, 0, 0, wxEXPAND, 5);
    m_checkSourcesUseValue = new wxCheckBox(p, wxID_ANY, "Use source values");
    condition->Add(m_checkSourcesUseValue, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    return condition;
}

// A row of a label in the label column and a choice that takes the rest of the width.
wxSizer* stkFrameMainBase::BuildChoiceRow(wxStaticText*& label, const wxString& text, wxChoice*& choice,
                                          const wxArrayString& entries, bool white) {
    // The label and the choice are passed as references to pointers, so the members of the caller
    // are set here. The row itself is returned unattached, and the caller must add it to a sizer.
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    label = NewLabel(m_panelMain, text, kLabelColumnWidth, 10);
    row->Add(label, 0, kCentredLeftRightTop, 5);
    choice = NewChoice(m_panelMain, entries, -1, white);
    row->Add(choice, 1, kCentredLeftRightTop, 5);
    return row;
}

void stkFrameMainBase::BuildSpreading() {
    m_titleLateralSpreading = NewLabel(m_panelMain, "Lateral spreading", -1, 13);
    m_sizerMain->Add(m_titleLateralSpreading, 0, wxALL, 5);
    const wxArrayString directions = Entries({"Holmgren modified", "Holmgren (1994)", "D8", "D-infinity", "Rho8",
                                              "Freeman (1991)", "Quinn et al (1991)", "Gamma (2000)",
                                              "Conefall (no topo)"});
    m_sizerMain->Add(BuildChoiceRow(m_labelDirAlgo, "Direction algorithm", m_choiceDirAlgo, directions, true), 0,
                     wxEXPAND | wxLEFT, 5);
    // An empty sizer takes no height, so nothing shows here until a panel is put in. The indent of
    // 145 is the 5 pixels in front of the row, the label's left border of 5, its width of 130 and
    // its right border of 5; the choice starts 5 pixels further right, after its own border.
    m_sizerDirAlgoPanel = new wxBoxSizer(wxVERTICAL);
    m_sizerMain->Add(m_sizerDirAlgoPanel, 0, wxLEFT, kPanelIndent);

    m_sizerMain->Add(BuildChoiceRow(m_labelPersistenceAlgo, "Persistence algorithm", m_choicePersistenceAlgo,
                                    Entries({"Weights", "Direction memory"}), false),
                     0, wxEXPAND | wxLEFT, 5);
    m_sizerPersistenceAlgoPanel = new wxBoxSizer(wxVERTICAL);
    m_sizerMain->Add(m_sizerPersistenceAlgoPanel, 0, wxLEFT, kPanelIndent);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);
}

void stkFrameMainBase::BuildFriction() {
    m_titleFrictionModel = NewLabel(m_panelMain, "Friction model", -1, 13);
    m_sizerMain->Add(m_titleFrictionModel, 0, wxALL, 5);
    const wxArrayString models =
        Entries({"Travel angle", "Travel angle spatially variable (from file)", "Perla et al (1980)"});
    m_sizerMain->Add(BuildChoiceRow(m_labelFrictionAlgo, "Friction algorithm", m_choiceFrictionAlgo, models, false),
                     0, wxEXPAND | wxLEFT, 5);
    // Unlike the two placeholders above, this one is expanded to the full width, so a panel added
    // to it with wxEXPAND can stretch with the form.
    m_sizerFrictionAlgoPanel = new wxBoxSizer(wxVERTICAL);
    m_sizerMain->Add(m_sizerFrictionAlgoPanel, 0, wxEXPAND | wxLEFT, kPanelIndent);
}

void stkFrameMainBase::BuildVelocity() {
    wxPanel* p = m_panelMain;
    wxBoxSizer* velocity = new wxBoxSizer(wxHORIZONTAL);
    // The check box has the width of the label column, so what follows it lines up with the fields
    // of the other rows.
    m_checkVelocityLimit =
        new wxCheckBox(p, wxID_ANY, " Velocity limitation", wxDefaultPosition, wxSize(kLabelColumnWidth, -1));
    m_checkVelocityLimit->SetValue(true);
    velocity->Add(m_checkVelocityLimit, 0, kCentredLeftRightTop, 5);
    // Aligned to the right, the text ends next to the field it introduces. A point size of 0 keeps
    // the default font, here and for the unit.
    m_labelMaxVelocity = NewLabel(p, "velocity <", 65, 0, wxALIGN_RIGHT);
    velocity->Add(m_labelMaxVelocity, 0, kCentredLeftRightTop, 5);
    m_textMaxVelocity = new wxTextCtrl(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    velocity->Add(m_textMaxVelocity, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    m_labelVelocityUnit = NewLabel(p, "m/s", kLabelColumnWidth, 0);
    velocity->Add(m_labelVelocityUnit, 0, kCentredLeftRightTop, 5);
    m_sizerMain->Add(velocity, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);
}

void stkFrameMainBase::BuildOutputs() {
    wxPanel* p = m_panelMain;
    m_titleOutputs = NewLabel(p, "Outputs", -1, 13);
    m_sizerMain->Add(m_titleOutputs, 0, wxALL, 5);
    wxFlexGridSizer* outputDir = NewGrid(2, true);
    m_labelOutputDir = NewLabel(p, "Main results directory", kLabelColumnWidth, 10);
    outputDir->Add(m_labelOutputDir, 0, kCentredLeftRightTop, 5);
    m_dirPickerOutput = new wxDirPickerCtrl(p, wxID_ANY, wxEmptyString, "Select a folder", wxDefaultPosition,
                                            wxDefaultSize, wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL | wxDIRP_USE_TEXTCTRL);
    m_dirPickerOutput->SetBackgroundColour(kWhite);
    outputDir->Add(m_dirPickerOutput, 0, wxEXPAND | kCentredLeftRightTop, 5);
    m_sizerMain->Add(outputDir, 0, wxEXPAND | wxLEFT, 5);

    // One check box per output, made in the order of the places the output table gives them (the
    // grid fills row by row, and the tab order follows), the outputs without a place under it.
    std::vector<const stkOutputTypeInfo*> outputs;
    // Pointers to the table's rows are sorted, so the table itself keeps its order.
    for (size_t i = 0; i < kOutputTypesNb; ++i) outputs.push_back(&GetOutputTypes()[i]);
    // The cast turns a negative place into a very large number: -1 becomes 4294967295 with a
    // 32-bit unsigned, which sorts after every real place. Places 2, -1, 0 thus come out as 0, 2,
    // -1. The stable sort keeps outputs with equal places in table order.
    std::stable_sort(outputs.begin(), outputs.end(), [](const stkOutputTypeInfo* a, const stkOutputTypeInfo* b) {
        return static_cast<unsigned>(a->windowSlot) < static_cast<unsigned>(b->windowSlot);
    });
    wxFlexGridSizer* switches = NewGrid(3, false);
    wxBoxSizer* ownLines = new wxBoxSizer(wxVERTICAL);
    // A place decides the order, not the cell: places 0, 1 and 3 fill the first three cells
    // without a gap. An output with a negative place goes to the list under the grid instead.
    for (const stkOutputTypeInfo* output : outputs) {
        wxCheckBox* box = new wxCheckBox(p, wxID_ANY, output->label);
        box->SetValue(output->windowChecked);
        (output->windowSlot >= 0 ? static_cast<wxSizer*>(switches) : ownLines)->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 5);
        // Stored by type and not by position in the sorted list, so other code finds a box
        // whatever its place on the form. The array has no start values: an entry is set only if
        // the table has a row of that type, and each type must be below kOutputTypesNb.
        m_checkOutputs[output->type] = box;
    }
    m_sizerMain->Add(switches, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(ownLines, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);
}

void stkFrameMainBase::BuildRunRow() {
    wxPanel* p = m_panelMain;
    m_titleRunName = NewLabel(p, "Run name", -1, 13);
    m_sizerMain->Add(m_titleRunName, 0, wxALL, 5);
    wxBoxSizer* run = new wxBoxSizer(wxHORIZONTAL);
    m_labelRunName = NewLabel(p, "Name of the run", kLabelColumnWidth, 10);
    run->Add(m_labelRunName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The name field takes the spare width between its label and the button.
    m_textRunName = new wxTextCtrl(p, wxID_ANY, wxEmptyString);
    run->Add(m_textRunName, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_buttonAddToQueue = new wxButton(p, wxID_ANY, "Add to queue");
    run->Add(m_buttonAddToQueue, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_sizerMain->Add(run, 0, wxEXPAND | wxBOTTOM | wxLEFT, 5);
}

// Works from the inside out: the panel gets its sizer and its full size first, then the scrolled
// window around it, then the frame. Each step measures the one before, so the order matters.
void stkFrameMainBase::FitForm() {
    m_panelMain->SetSizer(m_sizerMain);
    m_panelMain->Layout();
    m_sizerMain->Fit(m_panelMain);
    wxBoxSizer* scrolled = new wxBoxSizer(wxVERTICAL);
    scrolled->Add(m_panelMain, 1, wxEXPAND);
    m_scrolledMain->SetSizer(scrolled);
    // Sets the scrollable area from the sizer without resizing the window itself; the scroll bars
    // appear when the window is smaller than this area.
    m_scrolledMain->FitInside();
    m_sizerFrame->Add(m_scrolledMain, 1, wxEXPAND);
    SetSizer(m_sizerFrame);
    Layout();
    // The whole form: a scrolled window asks for little room of its own.
    SetClientSize(m_panelMain->GetBestSize());
}

std::vector<stkFrameMainBase::MenuBinding> stkFrameMainBase::BuildMenus() {
    using Handler = void (stkFrameMainBase::*)(wxCommandEvent&);
    // An item without a handler is a separator.
    const std::vector<std::pair<const char*, Handler>> file = {{"Options", &stkFrameMainBase::OnOpenPreferences},
                                                               {"Save parameters", &stkFrameMainBase::OnSaveParameters},
                                                               {"Load parameters", &stkFrameMainBase::OnLoadParameters}};
    const std::vector<std::pair<const char*, Handler>> help = {
        {"Check for updates", &stkFrameMainBase::OnCheckUpdates},
        {"Help", &stkFrameMainBase::OnHelp},
        {"About", &stkFrameMainBase::OnAbout},
        {nullptr, nullptr},
        {"Support", &stkFrameMainBase::OnSupport},
        {"Report a bug", &stkFrameMainBase::OnReportBug},
        {"Suggest improvement", &stkFrameMainBase::OnSuggestImprovement},
        {"Website", &stkFrameMainBase::OnWebsite}};
    // Filled by the lambda for both menus, as the ids exist only once the items have been
    // appended.
    std::vector<MenuBinding> bindings;
    auto fill = [&bindings](wxMenu* menu, const std::vector<std::pair<const char*, Handler>>& items) {
        for (const auto& item : items) {
            // The test is on the text: a null text adds a separator and records no binding, so a
            // null handler never reaches Bind.
            if (!item.first) {
                menu->AppendSeparator();
                continue;
            }
            // wxID_ANY lets the toolkit pick the id, so it is read back from the new item and kept
            // with its menu and handler.
            bindings.push_back({menu, menu->Append(wxID_ANY, item.first)->GetId(), item.second});
        }
        return menu;
    };
    m_menuBar = new wxMenuBar(0);
    m_menuFile = fill(new wxMenu(), file);
    m_menuBar->Append(m_menuFile, "File");
    m_menuHelp = fill(new wxMenu(), help);
    m_menuBar->Append(m_menuHelp, "Help");
    // From here the frame owns the menu bar, and the menus with it.
    SetMenuBar(m_menuBar);
    return bindings;
}

// The pointers name the base class's methods, but the methods are virtual, so an event reaches the
// override of the derived window. Binding comes last in the construction, when all the controls
// and menu items exist and have their start states.
void stkFrameMainBase::BindHandlers(const std::vector<MenuBinding>& menuBindings) {
    m_buttonUpdateAvailable->Bind(wxEVT_BUTTON, &stkFrameMainBase::OnInstallUpdate, this);
    m_choiceDirAlgo->Bind(wxEVT_CHOICE, &stkFrameMainBase::OnDirAlgoChanged, this);
    m_choicePersistenceAlgo->Bind(wxEVT_CHOICE, &stkFrameMainBase::OnPersistenceAlgoChanged, this);
    m_choiceFrictionAlgo->Bind(wxEVT_CHOICE, &stkFrameMainBase::OnFrictionAlgoChanged, this);
    m_checkVelocityLimit->Bind(wxEVT_CHECKBOX, &stkFrameMainBase::OnVelocityLimitation, this);
    m_buttonAddToQueue->Bind(wxEVT_BUTTON, &stkFrameMainBase::OnStartRun, this);
    // A menu command is bound on its menu, for its item alone.
    for (const MenuBinding& binding : menuBindings) {
        binding.menu->Bind(wxEVT_MENU, binding.handler, this, binding.id);
    }
}

// The controls still exist here, as the window destroys its children later, in the destructors of
// its base classes. Each Unbind must name the same event, method and object as its Bind in
// BindHandlers, or it removes nothing; a control handler added there needs its counterpart here.
stkFrameMainBase::~stkFrameMainBase() {
    m_buttonUpdateAvailable->Unbind(wxEVT_BUTTON, &stkFrameMainBase::OnInstallUpdate, this);
    m_choiceDirAlgo->Unbind(wxEVT_CHOICE, &stkFrameMainBase::OnDirAlgoChanged, this);
    m_choicePersistenceAlgo->Unbind(wxEVT_CHOICE, &stkFrameMainBase::OnPersistenceAlgoChanged, this);
    m_choiceFrictionAlgo->Unbind(wxEVT_CHOICE, &stkFrameMainBase::OnFrictionAlgoChanged, this);
    m_checkVelocityLimit->Unbind(wxEVT_CHECKBOX, &stkFrameMainBase::OnVelocityLimitation, this);
    m_buttonAddToQueue->Unbind(wxEVT_BUTTON, &stkFrameMainBase::OnStartRun, this);
}
