#ifndef STK_OPTION_CHECKS_H
#define STK_OPTION_CHECKS_H

#include <wx/string.h>

#include "params/stkModelCatalogue.h"

class stkParameters;

// The ranges of the models' options, as the catalogue gives them, checked and told the same way
// wherever a value comes from. Nothing here touches a disk. Any thread.

// The range in words, without the unit: "1 to 100", "above 0 and below 90", "at least 90 and
// below 315", "above 0"; a word option's words: "default, gamma, cosine or null".
wxString DescribeRange(const stkModelOption& option);
// The range followed by the unit when there is one: "0 to 90 degrees", "above 0".
wxString DescribeRangeWithUnit(const stkModelOption& option);

// A value as the option is written: "0.5", "1e+08" for a number, "100000000" for a whole number.
wxString FormatValue(const stkModelOption& option, double value);

// True when the option takes the value. given: the user gave it explicitly (an option of the
// command line, a field of the window); otherwise it comes from a parameter set, where 0 means
// none for an option that has no value by default (the velocity limit).
bool AcceptsNumber(const stkModelOption& option, double value, bool given);
bool AcceptsWord(const stkModelOption& option, const wxString& word);

// The message that refuses a value, "where" saying what was given and where, for example
// "0.5 given", "--holmgren-x 0.5": "Holmgren's exponent must be from 1 to 100 (0.5 given).",
// "The reach angle must be above 0 and below 90 degrees (--reach-angle 90).", "Holmgren's
// exponent must be a finite number (nan given).", "The weights option must be default, gamma,
// cosine or null (nothing given).", "The velocity limit must be above 0 m/s, or 0 for none (-5
// given)." (a value of a parameter set).
wxString DescribeRefusal(const stkModelOption& option, double value, const wxString& where, bool given);
wxString DescribeWordRefusal(const stkModelOption& option, const wxString& where);

// Where a value lies against a range.
enum class stkRangeSide { Inside, Below, Above, NotFinite };
stkRangeSide PlaceInRange(const stkRange& range, double value);
// What a model's setter logs for a value outside the option's range: the model's own text for
// that end (NaN takes the low end's), else the generated refusal ("... (95 given).").
void LogOutOfRange(const stkModelOption& option, double value);

// The first option that the parameter set uses (its three models' options, in the order of the
// parameter file) whose value it refuses as a value of a parameter set; null when there is none.
// Model words that name no model contribute no option.
const stkModelOption* FindRefusedOption(const stkParameters& parameters);
// Logs the refusal of that option as an error ("... (0.5 given)."); false then.
bool CheckOptionValues(const stkParameters& parameters);

#endif
