/*
 * Builds the version text and parses numbers written with either a comma or a point as decimal
 * separator.
 */
#include "stkHelpers.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {
const int kVersionMajor = 2;
const int kVersionMinor = 1;
const int kVersionPatch = 0;
}  // namespace

wxString GetVersion() {
    return wxString::Format("%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
}

bool ToDouble(const wxString& text, double& value) {
    wxString copy = text;

    size_t commas = copy.Freq(',');
    if (commas > 1) {
        wxLogError(_("Multiple decimal separators were found in '%s'"), text);
        return false;
    }
    if (commas == 1) {
        // ToCDouble accepts only the point, whatever the locale, so "2,5" is turned into "2.5"
        // first.
        copy.Replace(",", ".");
    }

    // The message names the text after the comma became a point: "1.000,5" is reported as "1.000.5".
    if (copy.Freq('.') > 1) {
        wxLogError(_("Multiple decimal separators were found in '%s'"), copy);
        return false;
    }

    // False for empty text or trailing characters such as "12abc"; nothing is logged here.
    return copy.ToCDouble(&value);
}
