#include "stkCommandLine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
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

// A row of the option table that the model catalogue and the output table do not give.
struct FixedRow {
    wxCmdLineEntryType type;
    const char* shortName;
    const char* longName;
    const char* description;  // null: generated (--output, from the output table)
    int flags;
    bool describesRun;  // any option of a run asks for a run without the window
};

// Before the models.
const FixedRow kHeadRows[] = {
    {wxCMD_LINE_SWITCH, "v", "version", "Show version number and quit", 0, false},
    {wxCMD_LINE_OPTION, nullptr, "parameters",
     "Parameter file of a run (the one a run writes, or one saved from the window); the options given "
     "beside it override its values",
     0, true},
    {wxCMD_LINE_OPTION, nullptr, "run-name", "Name of the run", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "dem", "Path to the DEM file", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "sources", "Path to the sources file", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "sources-val",
     "Value to consider as source with condition (eq/gt/ge/lt/le) (ex: gt2 - default: gt0)", 0, true},
    {wxCMD_LINE_SWITCH, nullptr, "use-source-value",
     "Use the values of the source raster as source susceptibility (instead of 1)", 0, true},
};

// After the models.
const FixedRow kTailRows[] = {
    {wxCMD_LINE_OPTION, nullptr, "output-path", "Path to save the output from Stavik (no ending backslash)", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "output", nullptr, 0, true},
    {wxCMD_LINE_OPTION, nullptr, "threads-nb", "Number of threads to use (4 is recommended)", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "log-level", "Set a log level [1] errors, [2] default, [3] verbose", 0, true},
    {wxCMD_LINE_SWITCH, "q", "quiet", "Show errors only on the console (the run log keeps every message)", 0, false},
    {wxCMD_LINE_OPTION, nullptr, "chunks-nb", "Split the job into a certain number of chunks (ex: 10)", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "chunk", "Chunk number to process (1-based; <=chunks-nb)", 0, true},
    {wxCMD_LINE_OPTION, nullptr, "precision",
     "Susceptibility below which a share stops spreading (1e-10 to 0.01; default: the parameter file's, else the "
     "preference, else 0.0003)",
     0, true},
    {wxCMD_LINE_SWITCH, nullptr, "avoid-straight-patterns",
     "Avoid straight patterns when pruned shares are given away (--avoid-straight-patterns- does not)",
     wxCMD_LINE_SWITCH_NEGATABLE, true},
    {wxCMD_LINE_SWITCH, nullptr, "enable-nodata",
     "Enable the definition of 0 as nodata in the output (--enable-nodata- disables it)",
     wxCMD_LINE_SWITCH_NEGATABLE, true},
    {wxCMD_LINE_SWITCH, nullptr, "disable-sparse",
     "Disable sparse geotiff as output for compatibility with non-GDAL tools", 0, true},
    {wxCMD_LINE_SWITCH, nullptr, "disable-compress", "Disable the compression of the output to save time", 0, true},
};

// "Spreading - Holmgren's exponent (1 to 100)", "Persistence - weights options: default, gamma,
// cosine, null".
wxString DescribeOptionInUsage(const stkModelOption& option) {
    switch (option.kind) {
        case stkOptionKind::Number:
        case stkOptionKind::WholeNumber:
            return wxString::Format("%s (%s)", option.commandLineText, DescribeRangeWithUnit(option));
        case stkOptionKind::Word: {
            wxString words;
            for (size_t i = 0; i < option.wordsNb; ++i) words += (i > 0 ? ", " : "") + wxString(option.words[i]);
            return wxString::Format("%s: %s", option.commandLineText, words);
        }
        case stkOptionKind::Path:
        default:
            return option.commandLineText;
    }
}

// "Output(s): [1] maximum susceptibility; [2] summed susceptibility; ...".
wxString DescribeOutputsInUsage() {
    wxString text = "Output(s):";
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        text += wxString::Format("%s [%d] %s", i > 0 ? ";" : "", output.commandLineNumber, output.helpText);
    }
    return text;
}

// The option table, built on first use: the fixed head, per kind of model its algorithm and the
// options of its models (the options every model of the kind shares last), then the fixed tail.
class CommandLineTable {
  public:
    CommandLineTable() {
        for (const FixedRow& row : kHeadRows) AddFixed(row);
        for (stkModelKind kind : GetModelKinds()) AddKind(kind);
        for (const FixedRow& row : kTailRows) AddFixed(row);
        m_rows.push_back(wxCMD_LINE_DESC_END);
    }

    const wxCmdLineEntryDesc* GetRows() const { return m_rows.data(); }
    const std::vector<const char*>& GetRunOptions() const { return m_runOptions; }

  private:
    const char* Keep(const wxString& text) {
        m_texts.push_back(text.ToStdString());
        return m_texts.back().c_str();
    }

    void Add(wxCmdLineEntryType type, const char* shortName, const char* longName, const char* description,
             int flags, bool describesRun) {
        const wxCmdLineParamType value = type == wxCMD_LINE_OPTION ? wxCMD_LINE_VAL_STRING : wxCMD_LINE_VAL_NONE;
        m_rows.push_back({type, shortName, longName, description, value, flags});
        if (describesRun) m_runOptions.push_back(longName);
    }

    void AddFixed(const FixedRow& row) {
        const char* description = row.description ? row.description : Keep(DescribeOutputsInUsage());
        Add(row.type, row.shortName, row.longName, description, row.flags, row.describesRun);
    }

    void AddKind(stkModelKind kind) {
        const stkModelKindInfo& info = GetModelKind(kind);
        Add(wxCMD_LINE_OPTION, nullptr, info.commandLineName,
            Keep(info.commandLineText + ListModelWords(kind)), 0, true);
        std::vector<stkOptionId> options;
        for (const stkModelInfo* model : GetModels(kind)) {
            options.insert(options.end(), model->options, model->options + model->optionsNb);
        }
        options.insert(options.end(), info.commonOptions, info.commonOptions + info.commonOptionsNb);
        std::vector<stkOptionId> added;
        for (stkOptionId id : options) {
            if (std::find(added.begin(), added.end(), id) != added.end()) continue;
            added.push_back(id);
            const stkModelOption& option = GetOption(id);
            Add(wxCMD_LINE_OPTION, nullptr, option.commandLineName, Keep(DescribeOptionInUsage(option)), 0, true);
        }
    }

    std::deque<std::string> m_texts;  // the generated descriptions the rows point to
    std::vector<wxCmdLineEntryDesc> m_rows;
    std::vector<const char*> m_runOptions;
};

const CommandLineTable& GetTable() {
    static const CommandLineTable table;
    return table;
}

}  // namespace

const wxCmdLineEntryDesc* GetCommandLineDesc() {
    return GetTable().GetRows();
}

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

// The options of every model, as the catalogue types them; a word or a path is taken as it is.
bool ReadModelOptions(const wxCmdLineParser& parser, stkParameters& p) {
    bool ok = true;
    for (const stkModelOption* option : GetOptions()) {
        switch (option->kind) {
            case stkOptionKind::Number:
                ok = ReadNumber(parser, option->commandLineName, option->number(p)) && ok;
                break;
            case stkOptionKind::WholeNumber:
                ok = ReadWholeNumber(parser, option->commandLineName, option->wholeNumber(p)) && ok;
                break;
            case stkOptionKind::Word:
            case stkOptionKind::Path:
                ReadText(parser, option->commandLineName, option->text(p));
                break;
        }
    }
    return ok;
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

// "use the numbers 1 to 6, and 7 for the extent polygons.": the rasters' numbers, then the polygons'.
wxString DescribeOutputNumbers() {
    int first = INT_MAX;
    int last = INT_MIN;
    int polygons = 0;
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        if (output.merge == stkOutputMerge::Features) {
            polygons = output.commandLineNumber;
            continue;
        }
        first = std::min(first, output.commandLineNumber);
        last = std::max(last, output.commandLineNumber);
    }
    return wxString::Format(_("use the numbers %d to %d, and %d for the extent polygons."), first, last, polygons);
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
            wxLogError(_("Unknown output '%s' in --output: %s"), token, DescribeOutputNumbers());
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
    parser.SetDesc(GetCommandLineDesc());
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
    for (const wxCmdLineEntryDesc* entry = GetCommandLineDesc(); entry->kind != wxCMD_LINE_NONE; ++entry) {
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

namespace {

const size_t kHelpWidth = 100;

// One entry of the help: the head, then the text from the column `indent` on, wrapped at spaces
// onto lines indented as much (on the next line when the head reaches the column).
wxString HelpEntry(const wxString& head, size_t indent, const wxString& text) {
    wxString entry = head;
    if (entry.length() + 1 > indent) entry += "\n" + wxString(' ', indent);
    else entry += wxString(' ', indent - entry.length());
    size_t column = indent;
    bool lineStart = true;
    wxStringTokenizer words(text, " ");
    while (words.HasMoreTokens()) {
        const wxString word = words.GetNextToken();
        if (!lineStart && column + 1 + word.length() > kHelpWidth) {
            entry += "\n" + wxString(' ', indent);
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            entry += " ";
            ++column;
        }
        entry += word;
        column += word.length();
        lineStart = false;
    }
    return entry + "\n";
}

// "the slopes' exponent (1 to 100, required)", "the set of weights: default, gamma, cosine or
// null (default: default)", "the velocity limit of every friction model (above 0 m/s, default:
// none)".
wxString DescribeOptionInHelp(const stkModelOption& option) {
    wxString use;
    if (option.required) {
        use = _("required");
    } else if (option.kind == stkOptionKind::Word) {
        use = wxString::Format(_("default: %s"), option.defaultWord);
    } else if (option.zeroMeansNone) {
        use = _("default: none");
    } else {
        use = wxString::Format(_("default %s"), FormatValue(option, option.defaultNumber));
    }
    switch (option.kind) {
        case stkOptionKind::Number:
        case stkOptionKind::WholeNumber:
            return wxString::Format("%s (%s, %s)", option.helpText, DescribeRangeWithUnit(option), use);
        case stkOptionKind::Word:
            return wxString::Format("%s %s (%s)", option.helpText, DescribeRange(option), use);
        case stkOptionKind::Path:
        default:
            return wxString::Format("%s (%s)", option.helpText, use);
    }
}

size_t LongestOptionName(const std::vector<stkOptionId>& options) {
    size_t longest = 0;
    for (stkOptionId id : options) longest = std::max(longest, strlen(GetOption(id).commandLineName));
    return longest;
}

// A kind's section: each model with what it does and, under it, its options; then the options
// every model of the kind shares, in the models' column.
wxString DescribeKindInHelp(stkModelKind kind) {
    const stkModelKindInfo& info = GetModelKind(kind);
    size_t longestWord = 0;
    std::vector<stkOptionId> options(info.commonOptions, info.commonOptions + info.commonOptionsNb);
    for (const stkModelInfo* model : GetModels(kind)) {
        longestWord = std::max(longestWord, strlen(model->word));
        options.insert(options.end(), model->options, model->options + model->optionsNb);
    }
    const size_t modelColumn = 2 + longestWord + 2;
    const size_t optionColumn = modelColumn + 2 + LongestOptionName(options) + 2;
    wxString text = wxString::Format("%s (--%s):\n", info.helpHeading, info.commandLineName);
    for (const stkModelInfo* model : GetModels(kind)) {
        text += HelpEntry("  " + wxString(model->word), modelColumn, model->helpText);
        for (size_t i = 0; i < model->optionsNb; ++i) {
            const stkModelOption& option = GetOption(model->options[i]);
            text += HelpEntry(wxString(' ', modelColumn) + "--" + option.commandLineName, optionColumn,
                              DescribeOptionInHelp(option));
        }
    }
    for (size_t i = 0; i < info.commonOptionsNb; ++i) {
        const stkModelOption& option = GetOption(info.commonOptions[i]);
        text += HelpEntry("  --" + wxString(option.commandLineName), modelColumn, DescribeOptionInHelp(option));
    }
    return text;
}

// "  5  maximum velocity, m/s               <run-name>_velocity.tif"
wxString DescribeOutputsInHelp() {
    size_t longest = 0;
    for (size_t i = 0; i < kOutputTypesNb; ++i) longest = std::max(longest, strlen(GetOutputTypes()[i].helpText));
    wxString text;
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        wxString line = wxString::Format("  %d  %s", output.commandLineNumber, output.helpText);
        line.Pad(longest + 2 - strlen(output.helpText));
        text += line + "<run-name>" + output.fileSuffix + output.extension + "\n";
    }
    return text;
}

}  // namespace

wxString GetHelpText(wxCmdLineParser& parser) {
    wxString text = parser.GetUsageString() + "\n";
    for (stkModelKind kind : GetModelKinds()) text += DescribeKindInHelp(kind);
    text += _(R"(Sources:
  --sources-val  eq, gt, ge, lt or le and a number: the source cells are the cells of --sources
                 whose value passes that test (default gt0); each starts one propagation
  --use-source-value  a propagation starts with its cell's value instead of 1
Outputs (--output, required: their numbers separated by commas), written into the run folder
<output-path>/<run-name>:
)");
    text += DescribeOutputsInHelp();
    text += _(R"(The run:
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
)");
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

// The model that the word of a kind names; logs the words the engine accepts when it names none.
const stkModelInfo* ReadModel(const stkParameters& p, stkModelKind kind) {
    const stkModelKindInfo& info = GetModelKind(kind);
    const wxString& word = GetAlgorithm(p, kind);
    const stkModelInfo* model = FindModelInfo(kind, word);
    if (!model) {
        wxLogError(_("Unknown %s '%s' in --%s: use %s."), wxGetTranslation(info.noun), word, info.commandLineName,
                   ListAcceptedModelWords(kind));
    }
    return model;
}

// The options of a chosen model: those without a default must be given, on the command line or by
// the parameter file when it chose the same model (it then holds them); a word left out takes its
// default, and a word must be one of the option's.
bool CheckModelOptions(const wxCmdLineParser& parser, stkParameters& p, stkModelKind kind, bool fromFile) {
    bool ok = true;
    const wxString word = GetAlgorithm(p, kind);
    for (const stkModelOption* option : GetOptionsInUse(p, kind)) {
        const bool isText = option->kind == stkOptionKind::Word || option->kind == stkOptionKind::Path;
        if (option->required) {
            if (fromFile || parser.Found(option->commandLineName) || (isText && !option->GetText(p).empty())) continue;
            wxLogError(_("--%s is required with --%s %s."), option->commandLineName,
                       GetModelKind(kind).commandLineName, word.Lower());
            ok = false;
        } else if (option->kind == stkOptionKind::Word) {
            wxString& given = option->text(p);
            if (given.empty()) given = option->defaultWord;
            if (AcceptsWord(*option, given)) continue;
            wxLogError(_("Unknown %s '%s' in --%s: use %s."), wxString::Format(_("%s option"), option->commandLineName),
                       given, option->commandLineName, DescribeRange(*option));
            ok = false;
        }
    }
    return ok;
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
    for (stkModelKind kind : GetModelKinds()) {
        require(!GetAlgorithm(p, kind).empty(), wxString::Format(_("--%s is required: %s."),
                                                                 GetModelKind(kind).commandLineName,
                                                                 ListAcceptedModelWords(kind)));
    }
    if (!ok) return false;

    std::vector<const stkModelInfo*> models;
    for (stkModelKind kind : GetModelKinds()) {
        models.push_back(ReadModel(p, kind));
        if (!models.back()) ok = false;
    }
    if (!ok) return false;
    for (stkModelKind kind : GetModelKinds()) {
        const bool fromFile =
            fileParameters && FindModelInfo(kind, GetAlgorithm(*fileParameters, kind)) == models[size_t(kind)];
        ok = CheckModelOptions(parser, p, kind, fromFile) && ok;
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
    for (const char* name : GetTable().GetRunOptions()) {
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
    for (stkModelKind kind : GetModelKinds()) {
        ReadText(parser, GetModelKind(kind).commandLineName, GetAlgorithm(p, kind));
    }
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
    ok = ReadModelOptions(parser, p) && ok;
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
