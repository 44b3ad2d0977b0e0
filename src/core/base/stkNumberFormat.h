#ifndef STK_NUMBER_FORMAT_H
#define STK_NUMBER_FORMAT_H

#include <wx/string.h>

// A double as text in the C locale, whatever the user's locale: the shortest "%.Ng" form
// (N from 6 up to 17) that reads back to exactly the same double. That is "%g" wherever "%g" is
// exact (0.5, 11, 0.0003) and keeps every digit where it is not (1234567 stays 1234567).
wxString FormatDouble(double value);

#endif
