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

// The position of the first character of the text that is no Unicode character (a code point
// beyond U+10FFFF, or half of a surrogate pair where a character is one code point): what the
// framework's lenient UTF-8 decoding makes of bytes that only look like UTF-8 (F4 90 8F 9A), and
// what it cannot encode again. wxString::npos when every character is one.
size_t FindInvalidCharacter(const wxString& text);

#endif
