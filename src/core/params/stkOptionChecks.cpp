/*
 * Checks option values against the catalogue's ranges and words and words the refusals from the
 * same data, so that a changed bound changes the message with it. CheckOptionValues covers a whole
 * parameter set: it walks the options in use and logs the first one refused. LogOutOfRange covers
 * a single value and prefers the option's own text. The flag named given runs through both paths
 * and decides whether 0 may stand for "none".
 */
#include "params/stkOptionChecks.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkNumberFormat.h"
#include "params/stkParameters.h"

namespace {

wxString Number(double value) {
    return FormatDouble(value);
}

// The catalogue's texts are only marked for translation; the lookup in the current language
// happens here.
wxString Translated(const char* text) {
    return wxGetTranslation(wxString::FromUTF8(text));
}

// "from 1 to 100" where the refusal says the closed range (the usage says "1 to 100").
bool IsClosed(const stkRange& range) {
    return std::isfinite(range.low.value) && std::isfinite(range.high.value) && range.low.included &&
           range.high.included;
}

}  // namespace

// The gamma threshold reads "0 to 90", the memory opening "at least 90 and below 315", and mu
// "above 0". A range without any bound gives an empty text.
wxString DescribeRange(const stkModelOption& option) {
    if (option.kind == stkOptionKind::Word) {
        wxString words;
        for (size_t i = 0; i < option.wordsNb; ++i) {
            if (i > 0) words += i + 1 == option.wordsNb ? _(" or ") : wxString(", ");
            words += option.words[i];
        }
        return words;
    }
    const stkRange& range = option.range;
    const bool low = std::isfinite(range.low.value);
    const bool high = std::isfinite(range.high.value);
    if (IsClosed(range)) return wxString::Format(_("%s to %s"), Number(range.low.value), Number(range.high.value));
    wxString lowText;
    wxString highText;
    if (low) {
        lowText = range.low.included ? wxString::Format(_("at least %s"), Number(range.low.value))
                                     : wxString::Format(_("above %s"), Number(range.low.value));
    }
    if (high) {
        highText = range.high.included ? wxString::Format(_("at most %s"), Number(range.high.value))
                                       : wxString::Format(_("below %s"), Number(range.high.value));
    }
    if (low && high) return wxString::Format(_("%s and %s"), lowText, highText);
    return low ? lowText : highText;
}

wxString FormatValue(const stkModelOption& option, double value) {
    // Writes all digits of a whole number; a fraction would be rounded away. Non-finite values go
    // to the general format below.
    if (option.kind == stkOptionKind::WholeNumber && std::isfinite(value)) {
        return wxString::Format("%.0f", value);
    }
    return Number(value);
}

wxString DescribeRangeWithUnit(const stkModelOption& option) {
    const wxString range = DescribeRange(option);
    // An option without a unit has an empty string there, not null, as the first character is
    // read.
    return *option.unit ? range + " " + option.unit : range;
}

bool AcceptsNumber(const stkModelOption& option, double value, bool given) {
    // A velocity limit of 0 passes when it comes from a parameter set, but is refused when given
    // explicitly, since its range excludes 0.
    if (option.zeroMeansNone && !given && value == 0.0) return true;
    return option.range.Contains(value);
}

bool AcceptsWord(const stkModelOption& option, const wxString& word) {
    for (size_t i = 0; i < option.wordsNb; ++i) {
        if (word.IsSameAs(option.words[i], false)) return true;
    }
    return false;
}

// A velocity limit of -5 in a parameter set gives "The velocity limit must be above 0 m/s, or 0
// for none (-5 given)."
wxString DescribeRefusal(const stkModelOption& option, double value, const wxString& where, bool given) {
    const wxString label = Translated(option.label);
    if (!std::isfinite(value)) return wxString::Format(_("%s must be a finite number (%s)."), label, where);
    wxString range = DescribeRangeWithUnit(option);
    // Only a closed range reads well after "from": "from 2 to 1000 cells", but "above 0 m/s".
    if (IsClosed(option.range)) range = wxString::Format(_("from %s"), range);
    // The same condition as in AcceptsNumber, so the message offers 0 exactly where it is
    // accepted.
    if (option.zeroMeansNone && !given) range = wxString::Format(_("%s, or 0 for none"), range);
    return wxString::Format(_("%s must be %s (%s)."), label, range, where);
}

wxString DescribeWordRefusal(const stkModelOption& option, const wxString& where) {
    return wxString::Format(_("%s must be %s (%s)."), Translated(option.label), DescribeRange(option), where);
}

stkRangeSide PlaceInRange(const stkRange& range, double value) {
    // NaN has no side, and every comparison with it is false, so it would otherwise end up as
    // Above.
    if (std::isnan(value)) return stkRangeSide::NotFinite;
    if (range.Contains(value)) return stkRangeSide::Inside;
    if (!std::isfinite(value)) return value > 0 ? stkRangeSide::Above : stkRangeSide::Below;
    // The value is finite and outside here, so whatever does not fail the low end must fail the
    // high one. For the reach angle, 0 is Below and 90 is Above.
    return (range.low.included ? value < range.low.value : value <= range.low.value) ? stkRangeSide::Below
                                                                                       : stkRangeSide::Above;
}

void LogOutOfRange(const stkModelOption& option, double value) {
    const stkRangeSide side = PlaceInRange(option.range, value);
    // NaN is not above the low end either.
    const char* own = side == stkRangeSide::Above ? option.aboveRefusal : option.belowRefusal;
    if (side == stkRangeSide::Inside) return;
    if (own) {
        // The text is passed as an argument, so a percent sign in a translation is not taken for a
        // format.
        wxLogError("%s", Translated(own));
    } else {
        // Taken for a reach angle of 90, which has no text of its own for the upper end.
        wxLogError("%s",
                   DescribeRefusal(option, value, wxString::Format(_("%s given"), FormatValue(option, value)), true));
    }
}

namespace {

// The refusal of the option's value in the parameter set; empty when it takes it.
wxString RefusalInParameters(const stkModelOption& option, const stkParameters& parameters) {
    switch (option.kind) {
        case stkOptionKind::Number:
        case stkOptionKind::WholeNumber: {
            const double value = option.GetNumber(parameters);
            // The value comes from the parameter set, hence false: 0 may mean none.
            if (AcceptsNumber(option, value, false)) return wxEmptyString;
            return DescribeRefusal(option, value, wxString::Format(_("%s given"), FormatValue(option, value)), false);
        }
        case stkOptionKind::Word: {
            const wxString& word = option.GetText(parameters);
            if (AcceptsWord(option, word)) return wxEmptyString;
            const wxString given = word.empty() ? _("nothing given") : wxString::Format(_("%s given"), word);
            return DescribeWordRefusal(option, given);
        }
        case stkOptionKind::Path:
        default:
            // The file is looked at by the checks of the input files.
            return wxEmptyString;
    }
}

}  // namespace

// Only options of the chosen models are looked at: a bad gamma threshold does not matter while
// holmgren is selected. An unknown algorithm word contributes no options, so null does not prove
// that the words name models.
const stkModelOption* FindRefusedOption(const stkParameters& parameters) {
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkModelOption* option : GetOptionsInUse(parameters, kind)) {
            if (!RefusalInParameters(*option, parameters).empty()) return option;
        }
    }
    return nullptr;
}

bool CheckOptionValues(const stkParameters& parameters) {
    const stkModelOption* refused = FindRefusedOption(parameters);
    if (!refused) return true;
    wxLogError("%s", RefusalInParameters(*refused, parameters));
    return false;
}
