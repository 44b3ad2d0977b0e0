/*
 * Builds the window tree of the About window: a column of logo and labels above a notebook with a
 * credits page and a licence page. The pictures, the version and the licence text are left empty
 * for the derived class to fill. Sizes fitted here therefore do not count that content, and the
 * derived class has to fit the window again after filling it.
 */
#include "stkFrameAboutBase.h"

#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "stkProjectInfo.h"

// The extern declaration in the header gives this constant external linkage; a plain const at this
// level would be visible in this source only.
const wxColour kAboutLabelColour(120, 102, 78);

stkFrameAboutBase::stkFrameAboutBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    // Sets a smallest size only; the default second size leaves the largest one open.
    SetSizeHints(wxSize(350, 450), wxDefaultSize);

    wxBoxSizer* sizerFrame = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    // An empty bitmap takes the place of the logo, so the column's height grows once the real one
    // is set.
    m_bitmapLogo = new wxStaticBitmap(m_panel, wxID_ANY, wxNullBitmap);
    column->Add(m_bitmapLogo, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 20);

    m_labelProduct = new wxStaticText(m_panel, wxID_ANY, "Stavik");
    m_labelProduct->SetFont(wxFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                   "Roboto Medium"));
    m_labelProduct->SetForegroundColour(kAboutLabelColour);
    column->Add(m_labelProduct, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 20);

    // Empty until the derived class writes the version.
    m_labelVersion = new wxStaticText(m_panel, wxID_ANY, wxEmptyString);
    m_labelVersion->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_labelVersion->SetForegroundColour(kAboutLabelColour);
    column->Add(m_labelVersion, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    m_labelMaker = new wxStaticText(m_panel, wxID_ANY, "by " + GetMakerName());
    m_labelMaker->SetForegroundColour(kAboutLabelColour);
    column->Add(m_labelMaker, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    m_notebook = new wxNotebook(m_panel, wxID_ANY);

    m_panelCredits = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* credits = new wxBoxSizer(wxVERTICAL);
    m_bitmapCredits = new wxStaticBitmap(m_panelCredits, wxID_ANY, wxNullBitmap);
    credits->Add(m_bitmapCredits, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 20);
    wxString website = GetWebsite();
    wxString websiteLabel = website;
    websiteLabel.Replace("https://", wxEmptyString);
    m_linkWebsite = new wxHyperlinkCtrl(m_panelCredits, wxID_ANY, websiteLabel, website, wxDefaultPosition,
                                        wxDefaultSize, wxHL_DEFAULT_STYLE);
    credits->Add(m_linkWebsite, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    // An empty label used as a vertical gap between the website and the contact lines.
    credits->Add(new wxStaticText(m_panelCredits, wxID_ANY, wxEmptyString), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    credits->Add(new wxStaticText(m_panelCredits, wxID_ANY, "Contact the developer"), 0,
                 wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The visible text is the maker's name; the click opens a message to the contact address.
    m_linkDeveloper = new wxHyperlinkCtrl(m_panelCredits, wxID_ANY, GetMakerName(), "mailto:" + GetContactEmail(),
                                          wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE);
    credits->Add(m_linkDeveloper, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 40);
    m_panelCredits->SetSizer(credits);
    m_panelCredits->Layout();
    credits->Fit(m_panelCredits);
    // The last argument selects this page, so the window opens on the credits.
    m_notebook->AddPage(m_panelCredits, "Credits", true);

    m_panelLicense = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* license = new wxBoxSizer(wxVERTICAL);
    // Created with some size: at the default one, the hidden page fitted to it gave the text's
    // scroll bars less room than they need and GTK printed a CRITICAL message as the window opened.
    // The page still takes the notebook's size.
    m_textLicense = new wxRichTextCtrl(m_panelLicense, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 150),
                                       wxHSCROLL | wxVSCROLL | wxNO_BORDER | wxWANTS_CHARS);
    // Proportion 1 with wxEXPAND lets the text fill its page in both directions.
    license->Add(m_textLicense, 1, wxEXPAND, 0);
    m_panelLicense->SetSizer(license);
    m_panelLicense->Layout();
    license->Fit(m_panelLicense);
    m_notebook->AddPage(m_panelLicense, "License", false);

    // The only row of the column with a proportion: the notebook takes all the spare height when
    // the window grows, and the rows above keep theirs.
    column->Add(m_notebook, 1, wxEXPAND, 0);

    m_panel->SetSizer(column);
    m_panel->Layout();
    column->Fit(m_panel);
    sizerFrame->Add(m_panel, 1, wxEXPAND, 0);
    SetSizer(sizerFrame);
    // Only the panels were fitted to their content; the frame keeps the size passed to the
    // constructor.
    Layout();
    Centre(wxBOTH);
}
