#include "runs/stkPanelJobBase.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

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
    m_gaugeProgress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    m_gaugeProgress->SetValue(0);
    row->Add(m_gaugeProgress, 1, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    m_buttonPauseResume = NewRunButton(this);
    row->Add(m_buttonPauseResume, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_buttonCancel = NewRunButton(this);
    row->Add(m_buttonCancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);

    SetSizer(row);
    Layout();
    row->Fit(this);

    m_buttonPauseResume->Bind(wxEVT_BUTTON, &stkPanelJobBase::OnPauseResume, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &stkPanelJobBase::OnCancelRun, this);
}

stkPanelJobBase::~stkPanelJobBase() {
    m_buttonPauseResume->Unbind(wxEVT_BUTTON, &stkPanelJobBase::OnPauseResume, this);
    m_buttonCancel->Unbind(wxEVT_BUTTON, &stkPanelJobBase::OnCancelRun, this);
}
