/*
 * Lays out two version rows above a row of two buttons, and sends the clicks to virtual handlers.
 * A derived class fills the value labels and overrides the handlers; it has to lay the dialog out
 * again after changing the texts, because the size fitted here is that of the initial ones.
 */
#include "stkDialogUpdateBase.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

stkDialogUpdateBase::stkDialogUpdateBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    // Two rows of two columns, filled row by row in the order of the Add calls: caption, value,
    // caption, value.
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    grid->Add(new wxStaticText(this, wxID_ANY, "Your version:"), 0, wxALL, 5);
    // This text stays visible unless a derived class replaces it.
    m_labelYourVersion = new wxStaticText(this, wxID_ANY, "undefined");
    m_labelYourVersion->SetFont(bold);
    grid->Add(m_labelYourVersion, 0, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "New version:"), 0, wxALL, 5);
    m_labelNewVersion = new wxStaticText(this, wxID_ANY, "undefined");
    m_labelNewVersion->SetFont(bold);
    grid->Add(m_labelNewVersion, 0, wxALL, 5);
    column->Add(grid, 1, wxEXPAND, 0);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonCancel = new wxButton(this, wxID_ANY, "Cancel");
    buttons->Add(m_buttonCancel, 0, wxALL, 5);
    m_buttonUpdateNow = new wxButton(this, wxID_ANY, "Update now");
    buttons->Add(m_buttonUpdateNow, 0, wxALL, 5);
    column->Add(buttons, 1, wxEXPAND, 0);

    SetSizer(column);
    Layout();
    column->Fit(this);
    Centre(wxBOTH);

    // The bound pointers name virtual functions, so a click reaches the override of the derived
    // class although the binding is made here.
    m_buttonCancel->Bind(wxEVT_BUTTON, &stkDialogUpdateBase::OnCancel, this);
    m_buttonUpdateNow->Bind(wxEVT_BUTTON, &stkDialogUpdateBase::OnUpdateNow, this);
}

stkDialogUpdateBase::~stkDialogUpdateBase() {
    // The buttons still exist at this point: the child windows are deleted later, by the
    // destructor of the window base class.
    m_buttonCancel->Unbind(wxEVT_BUTTON, &stkDialogUpdateBase::OnCancel, this);
    m_buttonUpdateNow->Unbind(wxEVT_BUTTON, &stkDialogUpdateBase::OnUpdateNow, this);
}
