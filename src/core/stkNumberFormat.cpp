#include "stkNumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cpl_conv.h>
#include <cpl_string.h>

wxString FormatDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    // CPLsnprintf formats with "." whatever the C library's locale; CPLStrtod reads it back the same way.
    char buffer[64];
    for (int digits = 6; digits <= 17; ++digits) {
        CPLsnprintf(buffer, sizeof(buffer), "%.*g", digits, value);
        if (CPLStrtod(buffer, nullptr) == value) break;
    }
    return wxString::FromAscii(buffer);
}
