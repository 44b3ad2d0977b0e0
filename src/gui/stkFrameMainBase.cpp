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

wxFilePickerCtrl* NewRasterPicker(wxWindow* parent) {
    wxFilePickerCtrl* picker =
        new wxFilePickerCtrl(parent, wxID_ANY, wxEmptyString, "Select a file", kRasterFileFilter, wxDefaultPosition,
                             wxDefaultSize, wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_SMALL | wxFLP_USE_TEXTCTRL);
    picker->SetBackgroundColour(kWhite);
    return picker;
}

wxFlexGridSizer* NewGrid(int columns, bool secondColumnGrows) {
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, columns, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    if (secondColumnGrows) grid->AddGrowableCol(1);
    return grid;
}

wxChoice* NewChoice(wxWindow* parent, const wxArrayString& entries, int width, bool white) {
    wxChoice* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(width, -1), entries);
    choice->SetSelection(0);
    if (white) choice->SetBackgroundColour(kWhite);
    return choice;
}

wxArrayString Entries(std::initializer_list<const char*> texts) {
    wxArrayString entries;
    for (const char* text : texts) entries.Add(text);
    return entries;
}

}  // namespace

stkFrameMainBase::stkFrameMainBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetSizeHints(wxSize(500, -1), wxDefaultSize);
    SetBackgroundColour(kWhite);

    m_sizerFrame = new wxBoxSizer(wxVERTICAL);
    // The form scrolls inside the window on a display shorter or narrower than the form. It
    // scrolls as one panel: scrolling moves the scrolled window's children, and GTK refuses to move
    // a hidden one (the update button) with a CRITICAL message.
    m_scrolledMain = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL);
    m_scrolledMain->SetScrollRate(kFormScrollStep, kFormScrollStep);
    m_scrolledMain->SetBackgroundColour(kWhite);
    m_panelMain = new wxPanel(m_scrolledMain, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panelMain->SetBackgroundColour(kWhite);
    m_sizerMain = new wxBoxSizer(wxVERTICAL);
    wxPanel* p = m_panelMain;
    const int cvlrt = wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP;

    // Project files.
    wxBoxSizer* header = new wxBoxSizer(wxHORIZONTAL);
    m_titleProjectFiles = NewLabel(p, "Project files", -1, 13);
    header->Add(m_titleProjectFiles, 1, wxALL, 5);
    m_buttonUpdateAvailable =
        new wxButton(p, wxID_ANY, "Update available!", wxDefaultPosition, wxSize(-1, 20), wxBORDER_NONE);
    m_buttonUpdateAvailable->Hide();
    header->Add(m_buttonUpdateAvailable, 0, wxALL, 5);
    m_sizerMain->Add(header, 1, wxEXPAND, 5);

    wxFlexGridSizer* files = NewGrid(2, true);
    m_labelDem = NewLabel(p, "Digital Elevation Model", kLabelColumnWidth, 10);
    files->Add(m_labelDem, 0, cvlrt, 5);
    m_filePickerDem = NewRasterPicker(p);
    files->Add(m_filePickerDem, 0, wxEXPAND | cvlrt, 5);
    m_labelSources = NewLabel(p, "Source areas", kLabelColumnWidth, 10);
    files->Add(m_labelSources, 0, cvlrt, 5);
    m_filePickerSources = NewRasterPicker(p);
    files->Add(m_filePickerSources, 0, wxEXPAND | cvlrt, 5);
    files->Add(0, 0, 0, 0, 5);
    wxBoxSizer* condition = new wxBoxSizer(wxHORIZONTAL);
    m_choiceSourcesCondition = NewChoice(p, Entries({"=", ">", ">=", "<", "<="}), 65, true);
    m_choiceSourcesCondition->SetSelection(1);
    condition->Add(m_choiceSourcesCondition, 0, cvlrt, 5);
    m_textSourcesValue = new wxTextCtrl(p, wxID_ANY, "0", wxDefaultPosition, wxSize(70, -1));
    m_textSourcesValue->SetBackgroundColour(kWhite);
    condition->Add(m_textSourcesValue, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    condition->Add(20, 0, 0, wxEXPAND, 5);
    m_checkSourcesUseValue = new wxCheckBox(p, wxID_ANY, "Use source values");
    condition->Add(m_checkSourcesUseValue, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    files->Add(condition, 1, wxEXPAND, 5);
    m_sizerMain->Add(files, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);

    // Lateral spreading.
    m_titleLateralSpreading = NewLabel(p, "Lateral spreading", -1, 13);
    m_sizerMain->Add(m_titleLateralSpreading, 0, wxALL, 5);
    wxBoxSizer* direction = new wxBoxSizer(wxHORIZONTAL);
    m_labelDirAlgo = NewLabel(p, "Direction algorithm", kLabelColumnWidth, 10);
    direction->Add(m_labelDirAlgo, 0, cvlrt, 5);
    m_choiceDirAlgo = NewChoice(p,
                                Entries({"Holmgren modified", "Holmgren (1994)", "D8", "D-infinity", "Rho8",
                                         "Freeman (1991)", "Quinn et al (1991)", "Gamma (2000)", "Conefall (no topo)"}),
                                -1, true);
    direction->Add(m_choiceDirAlgo, 1, cvlrt, 5);
    m_sizerMain->Add(direction, 0, wxEXPAND | wxLEFT, 5);
    m_sizerDirAlgoPanel = new wxBoxSizer(wxVERTICAL);
    m_sizerMain->Add(m_sizerDirAlgoPanel, 0, wxLEFT, kPanelIndent);

    wxBoxSizer* persistence = new wxBoxSizer(wxHORIZONTAL);
    m_labelPersistenceAlgo = NewLabel(p, "Persistence algorithm", kLabelColumnWidth, 10);
    persistence->Add(m_labelPersistenceAlgo, 0, cvlrt, 5);
    m_choicePersistenceAlgo = NewChoice(p, Entries({"Weights", "Direction memory"}), -1, false);
    persistence->Add(m_choicePersistenceAlgo, 1, cvlrt, 5);
    m_sizerMain->Add(persistence, 0, wxEXPAND | wxLEFT, 5);
    m_sizerPersistenceAlgoPanel = new wxBoxSizer(wxVERTICAL);
    m_sizerMain->Add(m_sizerPersistenceAlgoPanel, 0, wxLEFT, kPanelIndent);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);

    // Friction model.
    m_titleFrictionModel = NewLabel(p, "Friction model", -1, 13);
    m_sizerMain->Add(m_titleFrictionModel, 0, wxALL, 5);
    wxBoxSizer* friction = new wxBoxSizer(wxHORIZONTAL);
    m_labelFrictionAlgo = NewLabel(p, "Friction algorithm", kLabelColumnWidth, 10);
    friction->Add(m_labelFrictionAlgo, 0, cvlrt, 5);
    m_choiceFrictionAlgo = NewChoice(
        p, Entries({"Travel angle", "Travel angle spatially variable (from file)", "Perla et al (1980)"}), -1, false);
    friction->Add(m_choiceFrictionAlgo, 1, cvlrt, 5);
    m_sizerMain->Add(friction, 0, wxEXPAND | wxLEFT, 5);
    m_sizerFrictionAlgoPanel = new wxBoxSizer(wxVERTICAL);
    m_sizerMain->Add(m_sizerFrictionAlgoPanel, 0, wxEXPAND | wxLEFT, kPanelIndent);

    wxBoxSizer* velocity = new wxBoxSizer(wxHORIZONTAL);
    m_checkVelocityLimit = new wxCheckBox(p, wxID_ANY, " Velocity limitation", wxDefaultPosition, wxSize(kLabelColumnWidth, -1));
    m_checkVelocityLimit->SetValue(true);
    velocity->Add(m_checkVelocityLimit, 0, cvlrt, 5);
    m_labelMaxVelocity = NewLabel(p, "velocity <", 65, 0, wxALIGN_RIGHT);
    velocity->Add(m_labelMaxVelocity, 0, cvlrt, 5);
    m_textMaxVelocity = new wxTextCtrl(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    velocity->Add(m_textMaxVelocity, 0, wxALIGN_CENTER_VERTICAL | wxTOP, 5);
    m_labelVelocityUnit = NewLabel(p, "m/s", kLabelColumnWidth, 0);
    velocity->Add(m_labelVelocityUnit, 0, cvlrt, 5);
    m_sizerMain->Add(velocity, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);

    // Outputs.
    m_titleOutputs = NewLabel(p, "Outputs", -1, 13);
    m_sizerMain->Add(m_titleOutputs, 0, wxALL, 5);
    wxFlexGridSizer* outputDir = NewGrid(2, true);
    m_labelOutputDir = NewLabel(p, "Main results directory", kLabelColumnWidth, 10);
    outputDir->Add(m_labelOutputDir, 0, cvlrt, 5);
    m_dirPickerOutput = new wxDirPickerCtrl(p, wxID_ANY, wxEmptyString, "Select a folder", wxDefaultPosition,
                                            wxDefaultSize, wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL | wxDIRP_USE_TEXTCTRL);
    m_dirPickerOutput->SetBackgroundColour(kWhite);
    outputDir->Add(m_dirPickerOutput, 0, wxEXPAND | cvlrt, 5);
    m_sizerMain->Add(outputDir, 0, wxEXPAND | wxLEFT, 5);

    wxFlexGridSizer* switches = NewGrid(3, false);
    const int lrt = wxLEFT | wxRIGHT | wxTOP;
    m_checkSusceptibilityMax = new wxCheckBox(p, wxID_ANY, "Susceptibility maximum");
    m_checkSusceptibilityMax->SetValue(true);
    switches->Add(m_checkSusceptibilityMax, 0, lrt, 5);
    m_checkExtentMax = new wxCheckBox(p, wxID_ANY, "Total extent");
    switches->Add(m_checkExtentMax, 0, lrt, 5);
    m_checkVelocity = new wxCheckBox(p, wxID_ANY, "Velocity");
    switches->Add(m_checkVelocity, 0, lrt, 5);
    m_checkSusceptibilitySum = new wxCheckBox(p, wxID_ANY, "Susceptibility sum");
    switches->Add(m_checkSusceptibilitySum, 0, lrt, 5);
    m_checkExtentSum = new wxCheckBox(p, wxID_ANY, "Number of propagations");
    switches->Add(m_checkExtentSum, 0, lrt, 5);
    m_checkEnergy = new wxCheckBox(p, wxID_ANY, "Energy");
    switches->Add(m_checkEnergy, 0, lrt, 5);
    m_sizerMain->Add(switches, 0, wxEXPAND | wxLEFT, 5);
    wxBoxSizer* polygons = new wxBoxSizer(wxVERTICAL);
    m_checkPolygonsEachPropagation = new wxCheckBox(p, wxID_ANY, "Propagation polygons (large output files)");
    polygons->Add(m_checkPolygonsEachPropagation, 0, lrt, 5);
    m_sizerMain->Add(polygons, 0, wxEXPAND | wxLEFT, 5);
    m_sizerMain->Add(0, 10, 0, wxEXPAND, 5);

    // Run name.
    m_titleRunName = NewLabel(p, "Run name", -1, 13);
    m_sizerMain->Add(m_titleRunName, 0, wxALL, 5);
    wxBoxSizer* run = new wxBoxSizer(wxHORIZONTAL);
    m_labelRunName = NewLabel(p, "Name of the run", kLabelColumnWidth, 10);
    run->Add(m_labelRunName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_textRunName = new wxTextCtrl(p, wxID_ANY, wxEmptyString);
    run->Add(m_textRunName, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_buttonAddToQueue = new wxButton(p, wxID_ANY, "Add to queue");
    run->Add(m_buttonAddToQueue, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_sizerMain->Add(run, 0, wxEXPAND | wxBOTTOM | wxLEFT, 5);

    m_panelMain->SetSizer(m_sizerMain);
    m_panelMain->Layout();
    m_sizerMain->Fit(m_panelMain);
    wxBoxSizer* scrolled = new wxBoxSizer(wxVERTICAL);
    scrolled->Add(m_panelMain, 1, wxEXPAND);
    m_scrolledMain->SetSizer(scrolled);
    m_scrolledMain->FitInside();
    m_sizerFrame->Add(m_scrolledMain, 1, wxEXPAND);
    SetSizer(m_sizerFrame);
    Layout();
    // The whole form: a scrolled window asks for little room of its own.
    SetClientSize(m_panelMain->GetBestSize());

    m_menuBar = new wxMenuBar(0);
    m_menuFile = new wxMenu();
    wxMenuItem* options = m_menuFile->Append(wxID_ANY, "Options");
    wxMenuItem* save = m_menuFile->Append(wxID_ANY, "Save parameters");
    wxMenuItem* load = m_menuFile->Append(wxID_ANY, "Load parameters");
    m_menuBar->Append(m_menuFile, "File");
    m_menuHelp = new wxMenu();
    wxMenuItem* checkUpdates = m_menuHelp->Append(wxID_ANY, "Check for updates");
    wxMenuItem* help = m_menuHelp->Append(wxID_ANY, "Help");
    wxMenuItem* about = m_menuHelp->Append(wxID_ANY, "About");
    m_menuHelp->AppendSeparator();
    wxMenuItem* support = m_menuHelp->Append(wxID_ANY, "Support");
    wxMenuItem* reportBug = m_menuHelp->Append(wxID_ANY, "Report a bug");
    wxMenuItem* suggest = m_menuHelp->Append(wxID_ANY, "Suggest improvement");
    wxMenuItem* website = m_menuHelp->Append(wxID_ANY, "Website");
    m_menuBar->Append(m_menuHelp, "Help");
    SetMenuBar(m_menuBar);

    Centre(wxBOTH);

    m_buttonUpdateAvailable->Bind(wxEVT_BUTTON, &stkFrameMainBase::OnInstallUpdate, this);
    m_choiceDirAlgo->Bind(wxEVT_CHOICE, &stkFrameMainBase::OnDirAlgoChanged, this);
    m_choicePersistenceAlgo->Bind(wxEVT_CHOICE, &stkFrameMainBase::OnPersistenceAlgoChanged, this);
    m_choiceFrictionAlgo->Bind(wxEVT_CHOICE, &stkFrameMainBase::OnFrictionAlgoChanged, this);
    m_checkVelocityLimit->Bind(wxEVT_CHECKBOX, &stkFrameMainBase::OnVelocityLimitation, this);
    m_buttonAddToQueue->Bind(wxEVT_BUTTON, &stkFrameMainBase::OnStartRun, this);
    m_menuFile->Bind(wxEVT_MENU, &stkFrameMainBase::OnOpenPreferences, this, options->GetId());
    m_menuFile->Bind(wxEVT_MENU, &stkFrameMainBase::OnSaveParameters, this, save->GetId());
    m_menuFile->Bind(wxEVT_MENU, &stkFrameMainBase::OnLoadParameters, this, load->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnCheckUpdates, this, checkUpdates->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnHelp, this, help->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnAbout, this, about->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnSupport, this, support->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnReportBug, this, reportBug->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnSuggestImprovement, this, suggest->GetId());
    m_menuHelp->Bind(wxEVT_MENU, &stkFrameMainBase::OnWebsite, this, website->GetId());
}

stkFrameMainBase::~stkFrameMainBase() {
    m_buttonUpdateAvailable->Unbind(wxEVT_BUTTON, &stkFrameMainBase::OnInstallUpdate, this);
    m_choiceDirAlgo->Unbind(wxEVT_CHOICE, &stkFrameMainBase::OnDirAlgoChanged, this);
    m_choicePersistenceAlgo->Unbind(wxEVT_CHOICE, &stkFrameMainBase::OnPersistenceAlgoChanged, this);
    m_choiceFrictionAlgo->Unbind(wxEVT_CHOICE, &stkFrameMainBase::OnFrictionAlgoChanged, this);
    m_checkVelocityLimit->Unbind(wxEVT_CHECKBOX, &stkFrameMainBase::OnVelocityLimitation, this);
    m_buttonAddToQueue->Unbind(wxEVT_BUTTON, &stkFrameMainBase::OnStartRun, this);
}
