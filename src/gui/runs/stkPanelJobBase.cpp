/*
 * Builds the row of controls that a derived panel fills in, and routes the clicks of its two
 * buttons. A horizontal sizer places label, progress column and buttons; only the column has a
 * stretch factor, so it takes the width left over.
 */
#include "runs/stkPanelJobBase.h"

#include <wx/bmpbuttn.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The button has no picture yet to take a size from, hence the fixed 20 by 20 pixels.
wxBitmapButton* NewRunButton(wxWindow* parent) {
    return new wxBitmapButton(parent, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(20, 20),
                              wxBU_AUTODRAW | wxBORDER_NONE);
}

}  // namespace

stkPanelJobBase::stkPanelJobBase(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    SetBackgroundColour(wxColour(255, 255, 255));

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    m_labelRun = new wxStaticText(this, wxID_ANY, "MyLabel");
    m_labelRun->Wrap(-1);
    row->Add(m_labelRun, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    wxBoxSizer* progress = new wxBoxSizer(wxVERTICAL);
    // With a range of 100 the gauge's value is the percentage itself.
    m_gaugeProgress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    m_gaugeProgress->SetValue(0);
    progress->Add(m_gaugeProgress, 0, wxEXPAND, 0);
    // Without wxST_NO_AUTORESIZE each new text would resize the label, and the ellipsis would have
    // nothing to cut.
    m_labelStatus = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_labelStatus->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // One line high while empty, and as narrow as the gauge lets it be.
    m_labelStatus->SetMinSize(wxSize(10, m_labelStatus->GetCharHeight()));
    progress->Add(m_labelStatus, 0, wxEXPAND | wxTOP, 2);
    row->Add(progress, 1, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    m_buttonPauseResume = NewRunButton(this);
    row->Add(m_buttonPauseResume, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_buttonCancel = NewRunButton(this);
    row->Add(m_buttonCancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);

    SetSizer(row);
    Layout();
    row->Fit(this);

    // The handlers are virtual, so a click reaches the derived class's override.
    m_buttonPauseResume->Bind(wxEVT_BUTTON, &stkPanelJobBase::OnPauseResume, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &stkPanelJobBase::OnCancelRun, this);
}

// The buttons still exist here: child windows go later, in the base class's destructor.
stkPanelJobBase::~stkPanelJobBase() {
    m_buttonPauseResume->Unbind(wxEVT_BUTTON, &stkPanelJobBase::OnPauseResume, this);
    m_buttonCancel->Unbind(wxEVT_BUTTON, &stkPanelJobBase::OnCancelRun, this);
}
