#ifndef STK_RUN_COMMAND_LINE_H
#define STK_RUN_COMMAND_LINE_H

#include <vector>

#include <wx/string.h>

class stkParameters;

// The preferences of a run that the command line can set, as the run uses them (the settings that
// change the results are the parameters' own).
struct stkRunCommandSettings {
    int threadsNb = 0;  // 0: not given
    bool sparse = true;
    bool compress = true;
};

// The words of a stavik command line that repeats the run of the parameter set with these
// settings: "stavik", then one "--option=value" word per option, so that no value reads as an
// option whatever it starts with. Only the options of the chosen models are given, every number
// with all its digits. False, with the error logged, for a model name it does not know.
bool GetRunCommandWords(const stkParameters& parameters, const stkRunCommandSettings& settings,
                        std::vector<wxString>& words);

// The arguments as one command that a POSIX shell reads back into the same words: an argument
// made only of letters, digits and "_-.,/:=+@%" stays as it is, any other is put in single quotes.
wxString QuoteCommandLine(const std::vector<wxString>& arguments);

#endif
