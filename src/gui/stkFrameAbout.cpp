#include "stkFrameAbout.h"

#include <wx/convauto.h>
#include <wx/filename.h>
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
