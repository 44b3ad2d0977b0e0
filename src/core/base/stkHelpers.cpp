#include "base/stkHelpers.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkVersion.h"

wxString GetVersion() {
    return wxString::Format("%d.%d.%d", kStkVersionMajor, kStkVersionMinor, kStkVersionPatch);
}

bool ToDouble(const wxString& text, double& value) {
    wxString copy = text;

    size_t commas = copy.Freq(',');
    if (commas > 1) {
        wxLogError(_("Multiple decimal separators were found in '%s'"), text);
        return false;
    }
    if (commas == 1) {
        copy.Replace(",", ".");
    }

    // The message names the text after the comma became a point: "1.000,5" is reported as "1.000.5".
    if (copy.Freq('.') > 1) {
        wxLogError(_("Multiple decimal separators were found in '%s'"), copy);
        return false;
    }

    return copy.ToCDouble(&value);
}

wxString YesNo(bool value) {
    return value ? _("yes") : _("no");
}

bool PathExists(const wxString& path) {
    // With a trailing separator the test would fail for anything but a folder.
    wxString bare = path;
    while (bare.length() > 1 && wxFileName::IsPathSeparator(bare.Last())) {
        bare.RemoveLast();
    }
    return wxFileName::Exists(bare, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

size_t FindInvalidCharacter(const wxString& text) {
    size_t position = 0;
    for (wxString::const_iterator c = text.begin(); c != text.end(); ++c, ++position) {
        const wxUint32 code = static_cast<wxUint32>((*c).GetValue());
        // Where a character is two UTF-16 units, a surrogate is half of a valid one.
        const bool surrogate = sizeof(wchar_t) == 4 && code >= 0xD800 && code <= 0xDFFF;
        if (code > 0x10FFFF || surrogate) return position;
    }
    return wxString::npos;
}
