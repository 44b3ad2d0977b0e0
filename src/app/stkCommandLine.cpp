#include "stkCommandLine.h"

#include <string>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include "base/stkHelpers.h"
#include "base/stkModelNames.h"
#include "base/stkOutputTypes.h"

namespace {

// The usage names the models from their one list. Defined before the table, which points into
// them: within one file, static objects are built in the order they are written.
const std::string kSpreadingHelp = "Spreading algorithm: " + ListModelWords<stkSpreadingModel>().ToStdString();
const std::string kFrictionHelp = "Friction algorithm: " + ListModelWords<stkFrictionModel>().ToStdString();
const std::string kPersistenceHelp = "Persistence algorithm: " + ListModelWords<stkPersistenceModel>().ToStdString();
const std::string kWeightsHelp =
    "Persistence - weights options: " + ListModelWords<stkPersistenceWeightsOption>().ToStdString();

}  // namespace

const wxCmdLineEntryDesc stavikCmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "v", "version", "Show version number and quit", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "run-name", "Name of the run", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "dem", "Path to the DEM file", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "sources", "Path to the sources file", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "sources-val",
     "Value to consider as source with condition (eq/gt/ge/lt/le) (ex: gt2 - default: gt0)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "use-source-value",
     "Use the values of the source raster as source susceptibility (instead of 1)", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "spreading-algo", kSpreadingHelp.c_str(), wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "holmgren-x", "Spreading - Holmgren's exponent (>=1)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "holmgren-dh", "Spreading - Holmgren's modified dh (>=0)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "gamma-x", "Spreading - Gamma's exponent (>=1)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "gamma-threshold", "Spreading - Gamma's threshold in degrees (>=0)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "friction-algo", kFrictionHelp.c_str(), wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "reach-angle", "Friction - reach angle value", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "reach-angles", "Friction - Path to the variable reach angles file",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "perla-mu", "Friction - Perla's mu parameter", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "perla-md", "Friction - Perla's mass to drag ratio parameter", wxCMD_LINE_VAL_STRING,
     0},
    {wxCMD_LINE_OPTION, nullptr, "max-velocity", "Friction - maximum velocity", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "persistence-algo", kPersistenceHelp.c_str(), wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "weights", kWeightsHelp.c_str(), wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "memory-length", "Persistence - memory length value (>1)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "memory-opening", "Persistence - memory opening value (>90 & <315)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "output-path", "Path to save the output from Stavik (no ending backslash)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "output",
     "Output(s): susceptibility [1] max, [2] sum; [3] extent tot; [4] nb propagations; [5] velocity; [6] energy",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "threads-nb", "Number of threads to use (4 is recommended)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "log-level", "Set a log level [1] errors, [2] default, [3] verbose",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "chunks-nb", "Split the job into a certain number of chunks (ex: 10)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "chunk", "Chunk number to process (1-based; <=chunks-nb)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "enable-nodata", "Enable the definition of 0 as nodata in the output",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disable-sparse",
     "Disable sparse geotiff as output for compatibility with non-GDAL tools", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disable-compress", "Disable the compression of the output to save time",
     wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END};

// "STAVIK" in underscores, bars and slashes, between two rules as wide as the drawing.
const wxString stavikLogo =
    "\n"
    " _______________________________\n"
    "   __   ___    _                  \n"
    "  |__    |    /_\\   \\  /  |  |/ \n"
    "   __|   |   /   \\   \\/   |  |\\ \n"
    " _______________________________\n"
    "\n\n";

namespace {

// Options that describe a run; any of them on the command line asks for a run without the window.
const char* const kRunOptions[] = {
    "run-name",     "dem",         "sources",    "sources-val",      "use-source-value", "spreading-algo",
    "holmgren-x",   "holmgren-dh", "gamma-x",    "gamma-threshold",  "friction-algo",    "reach-angle",
    "reach-angles", "perla-mu",    "perla-md",   "max-velocity",     "persistence-algo", "weights",
    "memory-length", "memory-opening", "output-path", "output",      "threads-nb",       "log-level",
    "chunks-nb",    "chunk",       "enable-nodata", "disable-sparse", "disable-compress",
};

bool ReadNumber(const wxCmdLineParser& parser, const char* name, double& value) {
    wxString text;
    if (!parser.Found(name, &text)) return true;
    if (!ToDouble(text, value)) {
        wxLogError(_("The value of --%s is not a number: '%s'."), name, text);
        return false;
    }
    return true;
}

bool ReadWholeNumber(const wxCmdLineParser& parser, const char* name, long& value) {
    wxString text;
    if (!parser.Found(name, &text)) return true;
    if (!text.ToLong(&value)) {
        wxLogError(_("The value of --%s is not a whole number: '%s'."), name, text);
        return false;
    }
    return true;
}

bool ReadWholeNumber(const wxCmdLineParser& parser, const char* name, int& value) {
    long number = value;
    if (!ReadWholeNumber(parser, name, number)) return false;
    if (number < INT_MIN || number > INT_MAX) {
        wxLogError(_("The value of --%s is out of range: %ld."), name, number);
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

void ReadText(const wxCmdLineParser& parser, const char* name, wxString& value) {
    wxString text;
    if (parser.Found(name, &text)) value = text;
}

// "gt2": a condition (eq, gt, ge, lt or le, any case) followed by the source value.
bool ReadSourceValue(const wxCmdLineParser& parser, stkParameters& parameters) {
    wxString text;
    if (!parser.Found("sources-val", &text)) return true;
    wxString condition = text.Left(2).Lower();
    double value = 0.0;
    if (text.length() < 3 || !(condition == "eq" || condition == "gt" || condition == "ge" || condition == "lt" ||
                               condition == "le")) {
        wxLogError(_("The value of --sources-val must be a condition (eq, gt, ge, lt or le) followed by a number, "
                     "for example gt2: '%s'."),
                   text);
        return false;
    }
    if (!ToDouble(text.Mid(2), value)) {
        wxLogError(_("The value of --sources-val is not a condition followed by a number: '%s'."), text);
        return false;
    }
    parameters.sourceCondition = ParseCondition(condition);
    parameters.sourceValue = value;
    return true;
}

// "1,3,7": the outputs by their numbers; 7 stands for the extent polygons of each propagation,
// which the numbered list of the usage does not name.
bool ReadOutputs(const wxCmdLineParser& parser, OutputParameters& outputs) {
    wxString text;
    if (!parser.Found("output", &text)) return true;
    OutputParameters selected;
    wxStringTokenizer tokens(text, ",; ");
    bool any = false;
    while (tokens.HasMoreTokens()) {
        wxString token = tokens.GetNextToken();
        long number = 0;
        if (token.IsEmpty()) continue;
        const stkOutputTypeInfo* output = token.ToLong(&number) ? FindOutputTypeByCommandLineNumber(number) : nullptr;
        if (!output) {
            wxLogError(_("Unknown output '%s' in --output: use the numbers 1 to 6, and 7 for the extent polygons."),
                       token);
            return false;
        }
        any = true;
        selected.Select(output->type, true);
    }
    if (!any) {
        wxLogError(_("The value of --output names no output: '%s'."), text);
        return false;
    }
    outputs = selected;
    return true;
}

}  // namespace

void DescribeCommandLine(wxCmdLineParser& parser) {
    // The framework's own rows come first, as in every wx application.
    parser.AddSwitch("h", "help", "show this help message", wxCMD_LINE_OPTION_HELP);
    parser.AddSwitch(wxEmptyString, "verbose", "generate verbose log messages");
    parser.SetDesc(stavikCmdLineDesc);
    parser.SetLogo(stavikLogo);
    parser.SetSwitchChars("-");
}

stkCommandLineAction ReadCommandLine(const wxCmdLineParser& parser, stkCommandLineRun& run) {
    if (parser.Found("version")) return stkCommandLineAction::ShowVersion;

    bool anyRunOption = false;
    for (const char* name : kRunOptions) {
        if (parser.Found(name)) anyRunOption = true;
    }
    if (!anyRunOption) return stkCommandLineAction::OpenWindow;

    if (!parser.Found("dem")) {
        wxLogError(_("The command line describes a run but names no DEM (--dem)."));
        return stkCommandLineAction::Error;
    }

    stkParameters& p = run.parameters;
    // The command line's own default: every positive source cell ("gt0").
    p.sourceCondition = GT;
    p.sourceValue = 0.0;

    ReadText(parser, "run-name", p.runName);
    ReadText(parser, "dem", p.demPath);
    ReadText(parser, "sources", p.sourcesPath);
    ReadText(parser, "spreading-algo", p.spreadingParameters.algorithm);
    ReadText(parser, "friction-algo", p.frictionParameters.algorithm);
    ReadText(parser, "reach-angles", p.reachAnglesPath);
    ReadText(parser, "persistence-algo", p.persistenceParameters.algorithm);
    ReadText(parser, "weights", p.persistenceParameters.weightsOption);
    wxString outputDir;
    if (parser.Found("output-path", &outputDir)) p.SetOutputDir(outputDir);
    p.useSourceValue = parser.Found("use-source-value");
    run.enableNodata = parser.Found("enable-nodata");
    run.disableSparse = parser.Found("disable-sparse");
    run.disableCompress = parser.Found("disable-compress");

    bool ok = ReadSourceValue(parser, p);
    ok = ReadNumber(parser, "holmgren-x", p.spreadingParameters.holmgrenExponent) && ok;
    ok = ReadNumber(parser, "holmgren-dh", p.spreadingParameters.holmgrenDh) && ok;
    ok = ReadNumber(parser, "gamma-x", p.spreadingParameters.gammaExponent) && ok;
    ok = ReadNumber(parser, "gamma-threshold", p.spreadingParameters.gammaThreshold) && ok;
    ok = ReadNumber(parser, "reach-angle", p.frictionParameters.reachAngle) && ok;
    ok = ReadNumber(parser, "perla-mu", p.frictionParameters.perlaMu) && ok;
    ok = ReadNumber(parser, "perla-md", p.frictionParameters.perlaMd) && ok;
    ok = ReadNumber(parser, "max-velocity", p.frictionParameters.maxVelocity) && ok;
    ok = ReadWholeNumber(parser, "memory-length", p.persistenceParameters.memoryLength) && ok;
    ok = ReadNumber(parser, "memory-opening", p.persistenceParameters.memoryOpening) && ok;
    ok = ReadOutputs(parser, p.outputParameters) && ok;
    ok = ReadWholeNumber(parser, "chunks-nb", p.chunksNb) && ok;
    ok = ReadWholeNumber(parser, "chunk", p.chunk) && ok;
    ok = ReadWholeNumber(parser, "threads-nb", run.threadsNb) && ok;
    ok = ReadWholeNumber(parser, "log-level", run.logLevel) && ok;
    if (run.threadsNb < 0) {
        wxLogError(_("The number of threads cannot be negative (--threads-nb %ld)."), run.threadsNb);
        ok = false;
    }
    if (run.logLevel < 0 || run.logLevel > 3) {
        wxLogError(_("The log level must be 1, 2 or 3 (--log-level %ld)."), run.logLevel);
        ok = false;
    }

    return ok ? stkCommandLineAction::Run : stkCommandLineAction::Error;
}
