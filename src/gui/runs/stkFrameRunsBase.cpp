/*
 * Builds the runs window's layout once, in the constructor: a frame sizer stretches one scrolled
 * panel over the window, and the panel's own vertical sizer stacks the placeholder above an
 * initially empty sizer.
 */
#include "runs/stkFrameRunsBase.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

stkFrameRunsBase::stkFrameRunsBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* frameSizer = new wxBoxSizer(wxVERTICAL);

    m_panelRuns = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    m_panelRuns->SetScrollRate(5, 5);
    m_panelRuns->SetBackgroundColour(wxColour(240, 240, 240));
    // The -1 leaves the width free; only the height has a floor, 100 pixels.
    m_panelRuns->SetMinSize(wxSize(-1, 100));

    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_labelPlaceholder = new wxStaticText(m_panelRuns, wxID_ANY, "No active run...", wxDefaultPosition,
                                          wxSize(130, -1), 0);
    m_labelPlaceholder->Wrap(-1);
    m_labelPlaceholder->SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_labelPlaceholder->SetForegroundColour(wxColour(155, 155, 155));
    panelSizer->Add(m_labelPlaceholder, 0, wxEXPAND | wxALL, 5);
    // Nested in the panel's sizer, which then owns it; run panels shown in it need m_panelRuns as
    // their parent to scroll with it.
    m_sizerRuns = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(m_sizerRuns, 1, wxEXPAND, 0);

    m_panelRuns->SetSizer(panelSizer);
    m_panelRuns->Layout();
    panelSizer->Fit(m_panelRuns);
    frameSizer->Add(m_panelRuns, 1, wxEXPAND, 0);

    SetSizer(frameSizer);
    Layout();
    Centre(wxBOTH);
}
