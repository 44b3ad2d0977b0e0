#include "stkFrameAbout.h"

#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/intl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textfile.h>

#include "base/stkHelpers.h"
#include "stkBitmaps.h"
#include "stkGuiHelpers.h"
#include "stkResourcePaths.h"

stkFrameAbout::stkFrameAbout(wxWindow* parent)
    : stkFrameAboutBase(parent, wxID_ANY, _("About Stavik"), wxDefaultPosition, wxSize(350, 450),
                        wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL) {
    SetIcons(GetApplicationIcons());
    ApplyFontAndColour(this);

    if (!g_bitmapAboutLogo || !g_bitmapAboutCredits) LoadAboutBitmaps();
    if (g_bitmapAboutLogo) m_bitmapLogo->SetBitmap(*g_bitmapAboutLogo);
    if (g_bitmapAboutCredits) m_bitmapCredits->SetBitmap(*g_bitmapAboutCredits);

    for (wxStaticText* label : {m_labelProduct, m_labelVersion, m_labelMaker}) {
        label->SetForegroundColour(kAboutLabelColour);
    }
    m_labelVersion->SetLabel(_("Version ") + GetVersion());
    const wxString license = GetLicenseText();
    if (!license.IsEmpty()) {
        m_textLicense->WriteText(license);
        m_textLicense->SetInsertionPoint(0);
    }

    FitContent();
}

bool stkFrameAbout::Show(bool show) {
    const bool changed = stkFrameAboutBase::Show(show);
    if (show && changed) FitContent();
    return changed;
}

void stkFrameAbout::FitContent() {
    // Best sizes taken before the pictures, the program's font, or the window's realisation on
    // the screen are too small: the links' text would be cut.
    for (wxHyperlinkCtrl* link : {m_linkWebsite, m_linkDeveloper}) {
        link->InvalidateBestSize();
        link->SetMinSize(link->GetBestSize());
    }
    m_panelCredits->InvalidateBestSize();
    m_panelCredits->GetSizer()->SetSizeHints(m_panelCredits);
    // The toolkit's notebook does not count its tabs in its best size: the credits page would be cut.
    m_notebook->SetMinSize(m_notebook->CalcSizeFromPage(m_panelCredits->GetSizer()->GetMinSize()));
    m_panel->Layout();
    Layout();
    Fit();
}

wxArrayString stkFrameAbout::LicensePlaces() {
    wxArrayString places;
    places.Add("../license.txt");
    places.Add("build/cpack/license.txt");
    places.Add("../build/cpack/license.txt");
    places.Add("../../build/cpack/license.txt");
    places.Add("../../../build/cpack/license.txt");
    // Wherever the program was started from: the copy the build puts beside it, and the one an
    // installation puts under share/stavik.
    places.Add(GetExecutableFolder() + "license.txt");
    places.Add(GetExecutableFolder() + "../share/stavik/license.txt");
    return places;
}

wxString stkFrameAbout::GetLicenseText() {
    for (const wxString& place : LicensePlaces()) {
        const wxString path = ResolveStartupPath(place);
        if (!wxFileName::FileExists(path)) continue;
        wxTextFile file;
        // wxConvAuto reads the byte-order mark; without one, UTF-8 and then the system's encoding.
        if (!file.Open(path, wxConvAuto())) return wxString();
        wxString text;
        for (size_t i = 0; i < file.GetLineCount(); ++i) text << file.GetLine(i) << "\n";
        return text;
    }
    return wxString();
}
