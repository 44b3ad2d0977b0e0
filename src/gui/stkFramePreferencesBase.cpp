/*
 * Builds the window from the outside in: the frame holds one panel, whose column stacks the three
 * boxes and the button row. The text fields start empty and no stored value is read here; filling
 * the controls is left to the derived class. Sizers are attached once their content is complete,
 * then sizes are worked out from the panel to the frame. The button clicks are bound last, when
 * the buttons exist, and unbound in the destructor.
 */
#include "stkFramePreferencesBase.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

stkFramePreferencesBase::stkFramePreferencesBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    // Sets the smallest size to 280 by 280 pixels; wxDefaultSize as the second argument leaves the
    // largest size open.
    SetSizeHints(wxSize(280, 280), wxDefaultSize);

    wxBoxSizer* sizerFrame = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panel->SetBackgroundColour(wxColour(255, 255, 255));
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* logs = new wxStaticBoxSizer(new wxStaticBox(m_panel, wxID_ANY, "Logs"), wxVERTICAL);
    // wxRB_GROUP opens a group that the next two radio buttons join because they lack the flag.
    // Selecting one therefore clears the others, and a button inserted between them with the flag
    // would split the group.
    m_radioLogLevel1 = new wxRadioButton(logs->GetStaticBox(), wxID_ANY, "Errors only", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    logs->Add(m_radioLogLevel1, 0, wxALL, 5);
    m_radioLogLevel2 = new wxRadioButton(logs->GetStaticBox(), wxID_ANY, "Default (recommended)");
    logs->Add(m_radioLogLevel2, 0, wxALL, 5);
    m_radioLogLevel3 = new wxRadioButton(logs->GetStaticBox(), wxID_ANY, "Verbose");
    logs->Add(m_radioLogLevel3, 0, wxALL, 5);
    column->Add(logs, 0, wxALL | wxEXPAND, 5);

    wxStaticBoxSizer* processing =
        new wxStaticBoxSizer(new wxStaticBox(m_panel, wxID_ANY, "Processing"), wxVERTICAL);
    wxWindow* processingBox = processing->GetStaticBox();
    // Zero rows and two columns let the row count follow from the items: the four items added
    // below give two rows. The order of the Add calls matters, each label directly before its
    // field.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    grid->Add(new wxStaticText(processingBox, wxID_ANY, "Number of threads to use"), 0,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The width of 50 is only a starting value that stkFramePreferences raises if its font needs
    // more; -1 leaves the height to the toolkit.
    m_textThreadsNb = new wxTextCtrl(processingBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(50, -1));
    grid->Add(m_textThreadsNb, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(new wxStaticText(processingBox, wxID_ANY, "Precision (change with care)"), 0,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_textPrecision = new wxTextCtrl(processingBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(50, -1));
    grid->Add(m_textPrecision, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    processing->Add(grid, 0, 0, 0);
    m_checkAvoidStraightPatterns = new wxCheckBox(processingBox, wxID_ANY, "Avoid straight patterns");
    processing->Add(m_checkAvoidStraightPatterns, 0, wxALL, 5);
    column->Add(processing, 0, wxALL | wxEXPAND, 5);

    wxStaticBoxSizer* output = new wxStaticBoxSizer(new wxStaticBox(m_panel, wxID_ANY, "Output"), wxVERTICAL);
    wxWindow* outputBox = output->GetStaticBox();
    m_checkSparse = new wxCheckBox(outputBox, wxID_ANY, "Allows sparse raster files");
    output->Add(m_checkSparse, 0, wxALL, 5);
    m_checkCompress = new wxCheckBox(outputBox, wxID_ANY, "Compress raster files");
    output->Add(m_checkCompress, 0, wxALL, 5);
    m_checkNodata = new wxCheckBox(outputBox, wxID_ANY, "Define 0 as nodata");
    output->Add(m_checkNodata, 0, wxALL, 5);
    // The only box with proportion 1, so it takes the spare height when the window grows while the
    // others keep theirs.
    column->Add(output, 1, wxALL | wxEXPAND, 5);

    m_buttons = new wxStdDialogButtonSizer();
    m_buttonOk = new wxButton(m_panel, wxID_OK);
    m_buttons->AddButton(m_buttonOk);
    m_buttonApply = new wxButton(m_panel, wxID_APPLY);
    m_buttons->AddButton(m_buttonApply);
    m_buttonCancel = new wxButton(m_panel, wxID_CANCEL);
    m_buttons->AddButton(m_buttonCancel);
    // Arranges the buttons in the platform's usual order, whatever the order of the AddButton
    // calls. It needs the buttons added first, and AddButton recognises them by their standard
    // ids.
    m_buttons->Realize();
    column->Add(m_buttons, 0, wxALL | wxEXPAND, 5);

    m_panel->SetSizer(column);
    m_panel->Layout();
    // The panel is fitted before the frame, whose own sizer then takes its size from the panel.
    column->Fit(m_panel);
    sizerFrame->Add(m_panel, 1, wxEXPAND, 0);
    SetSizer(sizerFrame);
    Layout();
    sizerFrame->Fit(this);
    Centre(wxBOTH);

    // The base methods are named here, but they are virtual, so a click runs the override of the
    // derived class.
    m_buttonApply->Bind(wxEVT_BUTTON, &stkFramePreferencesBase::OnApply, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &stkFramePreferencesBase::OnCancel, this);
    m_buttonOk->Bind(wxEVT_BUTTON, &stkFramePreferencesBase::OnOk, this);
}

stkFramePreferencesBase::~stkFramePreferencesBase() {
    // Unbind finds a binding by the same event type, method and handler as in Bind, so the two
    // lists must change together. The buttons still exist here: child windows are deleted later,
    // by the wxWidgets base destructors.
    m_buttonApply->Unbind(wxEVT_BUTTON, &stkFramePreferencesBase::OnApply, this);
    m_buttonCancel->Unbind(wxEVT_BUTTON, &stkFramePreferencesBase::OnCancel, this);
    m_buttonOk->Unbind(wxEVT_BUTTON, &stkFramePreferencesBase::OnOk, this);
}
