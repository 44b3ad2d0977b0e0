#ifndef STK_HELPERS_H
#define STK_HELPERS_H

#include <wx/string.h>

// The program's version, "2.1.0": the project version of the top-level CMakeLists.txt.
wxString GetVersion();

// Parses a number typed by a user. "." and "," are both accepted as the decimal separator, at
// most one separator may occur ("Multiple decimal separators were found in '%s'" otherwise).
// The text must otherwise be a number in the C form. False when it is not a number.
bool ToDouble(const wxString& text, double& value);

// "yes" or "no", translated.
wxString YesNo(bool value);

// True when anything of that name exists: a folder, a file, a link (even a dangling one) or any
// other file-system object. A trailing path separator is ignored.
bool PathExists(const wxString& path);

#endif
