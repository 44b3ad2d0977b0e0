#include "base/stkNumberFormat.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace {

// "%.<digits>g" in the C locale. printf-like functions follow the C library's locale (a decimal comma
// under de_DE), so the stream is given the classic locale instead.
std::string FormatGeneral(double value, int digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << value;
    return out.str();
}

// True when the text reads back, in the C locale, to exactly the value. A text out of range does
// not: the stream then clamps to the largest double, which could pass for DBL_MAX.
bool ReadsBackAs(const std::string& text, double value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double back = 0.0;
    in >> back;
    return !in.fail() && back == value;
}

}  // namespace

wxString FormatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    std::string text;
    for (int digits = 6; digits <= 17; ++digits) {
        text = FormatGeneral(value, digits);
        if (ReadsBackAs(text, value)) break;
    }
    return wxString::FromAscii(text.c_str());
}
