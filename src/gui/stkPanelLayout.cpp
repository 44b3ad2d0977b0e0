/*
 * Builds a parameter row from left to right: the row is started, labels, fields and gaps are
 * appended in the order of the calls, and the finishing call attaches the row. Until then the
 * controls are children of the panel, but no sizer places them.
 */
#include "stkPanelLayout.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const wxColour kWhite(255, 255, 255);

}  // namespace

wxBoxSizer* StartParameterRow(wxPanel* panel) {
    panel->SetBackgroundColour(kWhite);
    return new wxBoxSizer(wxHORIZONTAL);
}

wxStaticText* AddParameterLabel(wxPanel* panel, wxBoxSizer* row, const wxString& text) {
    wxStaticText* label = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxSize(65, -1), wxALIGN_RIGHT);
    // A width of -1 turns wrapping off, so the label keeps to its own line breaks.
    label->Wrap(-1);
    label->SetBackgroundColour(kWhite);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    return label;
}

wxTextCtrl* AddParameterField(wxPanel* panel, wxBoxSizer* row) {
    wxTextCtrl* field = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    field->SetBackgroundColour(kWhite);
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL, 5);
    return field;
}

void AddWideParameterField(wxWindow* field, wxBoxSizer* row) {
    field->SetBackgroundColour(kWhite);
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL, 5);
}

void AddParameterGap(wxBoxSizer* row, int proportion) {
    // The gap is 10 pixels wide at least; a proportion above 0 adds a share of the spare width.
    row->Add(10, 0, proportion, wxEXPAND, 10);
}

void FinishParameterRow(wxPanel* panel, wxBoxSizer* row) {
    // The panel owns the row from here on and deletes it.
    panel->SetSizer(row);
    panel->Layout();
    row->Fit(panel);
}
