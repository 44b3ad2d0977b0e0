#include "stkCommandLine.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include <wx/intl.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/tokenzr.h>

#include "base/stkHelpers.h"
#include "base/stkNumberFormat.h"
#include "params/stkModelCatalogue.h"
#include "params/stkModelNames.h"
#include "params/stkOptionChecks.h"
#include "params/stkOutputTypes.h"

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
    {wxCMD_LINE_OPTION, nullptr, "parameters",
     "Parameter file of a run (the one a run writes, or one saved from the window); the options given "
     "beside it override its values",
     wxCMD_LINE_VAL_STRING, 0},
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
    {wxCMD_LINE_SWITCH, "q", "quiet", "Show errors only on the console (the run log keeps every message)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "chunks-nb", "Split the job into a certain number of chunks (ex: 10)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "chunk", "Chunk number to process (1-based; <=chunks-nb)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "precision",
     "Susceptibility below which a share stops spreading (1e-10 to 0.01; default: the parameter file's, else the "
     "preference, else 0.0003)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "avoid-straight-patterns",
     "Avoid straight patterns when pruned shares are given away (--avoid-straight-patterns- does not)",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_SWITCH_NEGATABLE},
    {wxCMD_LINE_SWITCH, nullptr, "enable-nodata",
     "Enable the definition of 0 as nodata in the output (--enable-nodata- disables it)", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_SWITCH_NEGATABLE},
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
    "chunks-nb",    "chunk",       "enable-nodata", "disable-sparse", "disable-compress", "parameters",
    "precision",    "avoid-straight-patterns",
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

// A negatable switch sets the flag on, or off with its trailing "-"; absent, it leaves it as it is.
void ReadSwitch(const wxCmdLineParser& parser, const char* name, std::optional<bool>& value) {
    switch (parser.FoundSwitch(name)) {
        case wxCMD_SWITCH_ON:
            value = true;
            break;
        case wxCMD_SWITCH_OFF:
            value = false;
            break;
        case wxCMD_SWITCH_NOT_FOUND:
            break;
    }
}

bool ReadPrecision(const wxCmdLineParser& parser, std::optional<double>& precision) {
    double value = 0.0;
    if (!parser.Found("precision")) return true;
    if (!ReadNumber(parser, "precision", value)) return false;
    precision = value;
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

namespace {

// The bytes as text that shows each of them: ASCII as it is, any other byte as \xHH.
wxString ShowBytes(const char* bytes) {
    wxString shown;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(bytes); *c; ++c) {
        shown += (*c >= 0x20 && *c < 0x7F) ? wxString(static_cast<char>(*c)) : wxString::Format("\\x%02X", *c);
    }
    return shown;
}

}  // namespace

bool DecodeArguments(int argc, char** argv, std::vector<wxString>& arguments) {
    arguments.clear();
    for (int i = 0; i < argc; ++i) {
        const char* bytes = argv[i] ? argv[i] : "";
        if (wxConvUTF8.ToWChar(nullptr, 0, bytes) != wxCONV_FAILED) {
            arguments.push_back(wxString::FromUTF8(bytes));
            if (FindInvalidCharacter(arguments.back()) == wxString::npos) continue;
            wxLogError(_("The argument %d on the command line, '%s', is not valid UTF-8 text: it encodes no Unicode "
                         "character."),
                       i, ShowBytes(bytes));
            return false;
        }
        if (wxConvLibc.ToWChar(nullptr, 0, bytes) != wxCONV_FAILED) {
            arguments.push_back(wxString(bytes, wxConvLibc));
        } else {
            // Every byte is a Latin-1 character: the argument is never lost.
            arguments.push_back(wxString(bytes, wxConvISO8859_1));
        }
    }
    return true;
}

namespace {

// Keeps what the parser would print about a malformed command line.
class ReportCapture : public wxMessageOutput {
  public:
    explicit ReportCapture(wxString& report) : m_report(report) {}
    void Output(const wxString& text) override { m_report += text; }

  private:
    wxString& m_report;
};

// The number of single-character edits between two words.
size_t EditDistance(const wxString& a, const wxString& b) {
    std::vector<size_t> row(b.length() + 1);
    for (size_t j = 0; j <= b.length(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.length(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.length(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.length()];
}

// The long option that a mistyped name most likely meant; empty when none is close.
wxString ClosestOption(const wxString& name) {
    std::vector<wxString> options = {"help", "verbose"};
    for (const wxCmdLineEntryDesc* entry = stavikCmdLineDesc; entry->kind != wxCMD_LINE_NONE; ++entry) {
        if (entry->longName) options.push_back(entry->longName);
    }
    wxString best;
    size_t bestDistance = std::max<size_t>(2, name.length() / 3) + 1;
    for (const wxString& option : options) {
        const size_t distance = EditDistance(name.Lower(), option);
        if (distance < bestDistance) {
            best = option;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

int ParseArguments(wxCmdLineParser& parser, const std::vector<wxString>& arguments, wxString& report) {
    std::vector<wxWritableWCharBuffer> buffers;
    for (const wxString& argument : arguments) buffers.push_back(argument.wchar_str());
    std::vector<wxChar*> argv;
    for (wxWritableWCharBuffer& buffer : buffers) argv.push_back(buffer.data());
    argv.push_back(nullptr);
    parser.SetCmdLine(static_cast<int>(arguments.size()), argv.data());

    // The parser prints its report itself; it is kept here, to be told with a hint instead.
    ReportCapture* capture = new ReportCapture(report);  // owned until given back below
    wxMessageOutput* previous = wxMessageOutput::Set(capture);
    const int parsed = parser.Parse(false);
    delete wxMessageOutput::Set(previous);
    return parsed;
}

wxString DescribeParseError(const wxString& report) {
    wxString text = report;
    text.Trim();
    // "Unknown long option 'spreading-alg'", or "Unknown option 'dem'" for a long name given with
    // one dash.
    wxString name;
    if (text.StartsWith("Unknown long option '", &name) || text.StartsWith("Unknown option '", &name)) {
        const wxString closest = ClosestOption(name.BeforeFirst('\''));
        if (!closest.empty()) text += wxString::Format(_(": did you mean --%s?"), closest);
    }
    if (!text.empty()) text += "\n";
    return text + _("Run \"stavik --help\" to see every option.") + "\n";
}

wxString GetHelpText(wxCmdLineParser& parser) {
    wxString text = parser.GetUsageString();
    text += wxString::Format(_(R"(
Spreading algorithms (--spreading-algo):
  holmgren   Holmgren (1994): each lower neighbour gets its slope to the power --holmgren-x
             (1 to 100, required); --holmgren-dh raises the cell first, so that slightly higher
             neighbours get a share too (0 to 100 m, default 0)
  d8         everything to the steepest neighbour
  dinf       D-infinity (Tarboton 1997): shared by the two neighbours around the steepest direction
  fairfield  each lower neighbour in proportion to its slope
  rho8       another name for fairfield
  quinn      Quinn et al. (1991): slopes weighted by the contour length they drain through
  freeman    Freeman (1991): slopes to the power 1.1
  gamma      Gamma (2000): --gamma-x exponent (1 to 100, required), --gamma-threshold angle that
             separates steep from gentle terrain (0 to 90 degrees, default 0)
  conefall   every neighbour the same weight, whatever the terrain
Friction models (--friction-algo):
  reach-angle           constant reach angle --reach-angle (above 0 and below 90 degrees, required)
  variable-reach-angle  reach angles in degrees read cell by cell from the raster --reach-angles
                        (required); cells of other sizes are regridded onto the DEM's grid
  perla                 Perla et al. (1980): friction coefficient --perla-mu (above 0) and
                        mass-to-drag ratio --perla-md (above 0, in m), both required
  --max-velocity        velocity limit in m/s for every model, above 0 (default: none)
Persistence models (--persistence-algo):
  weights    fixed weights by the change of direction: --weights default, gamma, cosine or null
             (default: default)
  memory     a cone around the mean downhill direction of the recent path: --memory-length in
             cells (2 to %d) and --memory-opening in degrees (at least 90, below 315), both required
Sources:
  --sources-val  eq, gt, ge, lt or le and a number: the source cells are the cells of --sources
                 whose value passes that test (default gt0); each starts one propagation
  --use-source-value  a propagation starts with its cell's value instead of 1
Outputs (--output, required: their numbers separated by commas), written into the run folder
<output-path>/<run-name>:
  1  maximum susceptibility              <run-name>_susceptibility_max.tif
  2  summed susceptibility               <run-name>_susceptibility_sum.tif
  3  total extent (1 where reached)      <run-name>_extent_tot.tif
  4  number of propagations              <run-name>_nb_propagations.tif
  5  maximum velocity, m/s               <run-name>_velocity.tif
  6  maximum energy per unit mass, J/kg  <run-name>_energy.tif
  7  extent polygon of each propagation  <run-name>_all_extents.shp
The run:
  --run-name     a plain folder name (default: the date and time)
  --parameters   a parameter file ("Stavik parameters.ini" of an earlier run, or one saved from the
                 window); the options given beside it override its values
  --threads-nb   worker threads, 1 to 1024 (default: the preference, else 4)
  --chunks-nb, --chunk  split a job into chunks of tiles and run one of them (default 1 of 1)
  --log-level    1 errors, 2 messages, 3 verbose (default: the preference, else 2); --verbose is 3
  --quiet        errors only on the console; the run log in the run folder keeps everything
Settings that change the results, taken from --parameters when its file holds them (group
[Processing], as every run writes it), else from the preferences; the options below fix them, and
the run writes them into its parameter file, its log and its rasters' metadata:
  --precision    susceptibility below which a share stops spreading, 1e-10 to 0.01 (preference
                 "Precision", 0.0003 by default)
  --avoid-straight-patterns  give pruned shares away so as to avoid straight patterns;
                 --avoid-straight-patterns- does not (preference off by default)
  --enable-nodata  0 is the rasters' nodata value; --enable-nodata- it is not (preference off by
                 default)
Exit codes: 0 completed, 1 a check or a step of the run failed, 2 the command line or its
parameter file cannot be read or gives a number outside its range, 130 cancelled (Ctrl-C or
SIGTERM).

Examples:
  stavik --dem dem.tif --sources sources.tif --spreading-algo holmgren --holmgren-x 4 \
      --holmgren-dh 2 --persistence-algo weights --friction-algo reach-angle --reach-angle 22 \
      --max-velocity 40 --output 1,3,5 --output-path runs --run-name valley
  stavik --parameters "runs/valley/Stavik parameters.ini" --run-name valley-20deg --reach-angle 20
)"),
                             static_cast<int>(GetOption(stkOptionId::MemoryLength).range.high.value));
    return text;
}

namespace {

// A parameter file named by --parameters, read into the run. Its relative paths name files beside
// it, as they do when the window loads it.
bool ReadParameterFile(const wxString& path, stkParameters& parameters) {
    if (!wxFileName::FileExists(path)) {
        wxLogError(_("The parameter file %s does not exist (--parameters)."), path);
        return false;
    }
    if (!parameters.LoadFromFile(path)) {
        wxLogError(_("The parameter file %s cannot be run (--parameters)."), path);
        return false;
    }
    wxFileName file(path);
    file.MakeAbsolute();
    parameters.MakePathsAbsolute(file.GetPath());
    return true;
}

// True when the word names that model.
template <typename Model>
bool Names(const wxString& word, Model model) {
    Model named;
    return FindModel(word, named) && named == model;
}

// The model that the word of an option names; logs the words the engine accepts when it names none.
template <typename Model>
bool ReadModel(const wxString& word, const char* option, const wxString& kind, Model& model) {
    if (FindModel(word, model)) return true;
    wxLogError(_("Unknown %s '%s' in --%s: use %s."), kind, word, option, ListAcceptedModelWords<Model>());
    return false;
}

// The values a run needs, each named by its option when it is missing. The options of a chosen
// model count as given when the command line gives them, or when the parameter file read
// (fileParameters, null without one) chose the same model: it then holds them.
bool CheckRequiredValues(const wxCmdLineParser& parser, stkParameters& p, const stkParameters* fileParameters) {
    bool ok = true;
    auto require = [&ok](bool present, const wxString& message) {
        if (!present) {
            wxLogError("%s", message);
            ok = false;
        }
    };
    require(!p.demPath.empty(), _("--dem is required."));
    require(!p.sourcesPath.empty(), _("--sources is required."));
    require(!p.outputDir.empty(), _("--output-path is required."));
    require(p.outputParameters.Any(),
            _("--output is required: the numbers of the outputs, for example 1,3 (see --help)."));
    require(!p.spreadingParameters.algorithm.empty(),
            wxString::Format(_("--spreading-algo is required: %s."), ListAcceptedModelWords<stkSpreadingModel>()));
    require(!p.frictionParameters.algorithm.empty(),
            wxString::Format(_("--friction-algo is required: %s."), ListAcceptedModelWords<stkFrictionModel>()));
    require(!p.persistenceParameters.algorithm.empty(),
            wxString::Format(_("--persistence-algo is required: %s."), ListAcceptedModelWords<stkPersistenceModel>()));
    if (!ok) return false;

    stkSpreadingModel spreading;
    stkFrictionModel friction;
    stkPersistenceModel persistence;
    ok = ReadModel(p.spreadingParameters.algorithm, "spreading-algo", _("spreading algorithm"), spreading);
    ok = ReadModel(p.frictionParameters.algorithm, "friction-algo", _("friction algorithm"), friction) && ok;
    ok = ReadModel(p.persistenceParameters.algorithm, "persistence-algo", _("persistence algorithm"), persistence) &&
         ok;
    if (!ok) return false;

    const bool fileSpreading = fileParameters && Names(fileParameters->spreadingParameters.algorithm, spreading);
    const bool fileFriction = fileParameters && Names(fileParameters->frictionParameters.algorithm, friction);
    const bool filePersistence =
        fileParameters && Names(fileParameters->persistenceParameters.algorithm, persistence);
    auto requireOption = [&](bool fromFile, const char* option, const char* modelOption, const wxString& model) {
        require(fromFile || parser.Found(option),
                wxString::Format(_("--%s is required with --%s %s."), option, modelOption, model.Lower()));
    };
    const wxString spreadingWord = p.spreadingParameters.algorithm;
    const wxString frictionWord = p.frictionParameters.algorithm;
    const wxString persistenceWord = p.persistenceParameters.algorithm;
    if (spreading == stkSpreadingModel::Holmgren) {
        requireOption(fileSpreading, "holmgren-x", "spreading-algo", spreadingWord);
    } else if (spreading == stkSpreadingModel::Gamma) {
        requireOption(fileSpreading, "gamma-x", "spreading-algo", spreadingWord);
    }
    if (friction == stkFrictionModel::ReachAngle) {
        requireOption(fileFriction, "reach-angle", "friction-algo", frictionWord);
    } else if (friction == stkFrictionModel::VariableReachAngle) {
        requireOption(fileFriction || !p.reachAnglesPath.empty(), "reach-angles", "friction-algo", frictionWord);
    } else if (friction == stkFrictionModel::Perla) {
        requireOption(fileFriction, "perla-mu", "friction-algo", frictionWord);
        requireOption(fileFriction, "perla-md", "friction-algo", frictionWord);
    }
    if (persistence == stkPersistenceModel::Memory) {
        requireOption(filePersistence, "memory-length", "persistence-algo", persistenceWord);
        requireOption(filePersistence, "memory-opening", "persistence-algo", persistenceWord);
    } else {
        // The weights have a set of their own name for the common case.
        wxString& weights = p.persistenceParameters.weightsOption;
        if (weights.empty()) weights = "default";
        stkPersistenceWeightsOption option;
        ok = ReadModel(weights, "weights", _("weights option"), option) && ok;
    }
    return ok;
}

// Where a value of the parameter set came from, for its refusal: the option as it was typed, or
// the key of the parameter file that gave it.
wxString WhereGiven(const wxCmdLineParser& parser, const stkModelOption& option, const stkParameters& p,
                    const wxString& parameterFile, bool& given) {
    wxString text;
    given = parser.Found(option.commandLineName, &text);
    if (given) return wxString::Format("--%s %s", option.commandLineName, text);
    const wxString value =
        option.kind == stkOptionKind::Word ? option.GetText(p) : FormatValue(option, option.GetNumber(p));
    if (parameterFile.empty()) return wxString::Format(_("%s given"), value);
    return wxString::Format(_("%s in %s of %s"), value, option.fileKey, parameterFile);
}

// The options of the chosen models, each in its range (params/stkOptionChecks.h), checked before
// anything is made. A value given on the command line must lie in its range; one of a parameter
// file may also be 0 where that means none (the velocity limit).
bool CheckOptionRanges(const wxCmdLineParser& parser, const stkParameters& p, const wxString& parameterFile) {
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkModelOption* option : GetOptionsInUse(p, kind)) {
            if (option->kind != stkOptionKind::Number && option->kind != stkOptionKind::WholeNumber) continue;
            bool given = false;
            const wxString where = WhereGiven(parser, *option, p, parameterFile, given);
            const double value = option->GetNumber(p);
            if (AcceptsNumber(*option, value, given)) continue;
            wxLogError("%s", DescribeRefusal(*option, value, where, given));
            return false;
        }
    }
    return true;
}

}  // namespace

stkCommandLineAction ReadCommandLine(const wxCmdLineParser& parser, stkCommandLineRun& run) {
    if (parser.Found("version")) return stkCommandLineAction::ShowVersion;

    bool anyRunOption = false;
    for (const char* name : kRunOptions) {
        if (parser.Found(name)) anyRunOption = true;
    }
    if (!anyRunOption) return stkCommandLineAction::OpenWindow;

    stkParameters& p = run.parameters;
    // The command line's own default: every positive source cell ("gt0").
    p.sourceCondition = GT;
    p.sourceValue = 0.0;

    // The options given beside a parameter file override its values.
    wxString parameterFile;
    std::unique_ptr<stkParameters> fileParameters;
    if (parser.Found("parameters", &parameterFile)) {
        if (!ReadParameterFile(parameterFile, p)) return stkCommandLineAction::Error;
        fileParameters.reset(new stkParameters(p));
    }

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
    if (parser.Found("use-source-value")) p.useSourceValue = true;
    ProcessingParameters& processing = p.processingParameters;
    ReadSwitch(parser, "avoid-straight-patterns", processing.avoidStraightPatterns);
    ReadSwitch(parser, "enable-nodata", processing.zeroIsNodata);
    run.disableSparse = parser.Found("disable-sparse");
    run.disableCompress = parser.Found("disable-compress");
    run.quiet = parser.Found("quiet");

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
    ok = ReadPrecision(parser, processing.precision) && ok;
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
    // The framework's verbose switch asks for what --log-level 3 gives.
    if (run.logLevel == 0 && parser.Found("verbose")) run.logLevel = 3;

    if (!ok || !CheckRequiredValues(parser, p, fileParameters.get())) return stkCommandLineAction::Error;
    if (!CheckOptionRanges(parser, p, parameterFile)) return stkCommandLineAction::Error;
    // The run, its log and its parameter file name the files as they were meant when typed.
    p.MakePathsAbsolute();
    return stkCommandLineAction::Run;
}
