#include "params/stkParameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/ffile.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/stream.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "base/stkConfig.h"
#include "base/stkHelpers.h"
#include "params/stkModelCatalogue.h"
#include "params/stkModelNames.h"
#include "params/stkOptionChecks.h"
#include "base/stkNumberFormat.h"

namespace {

wxString PathSeparator() {
    return wxString(wxFileName::GetPathSeparators()[0]);
}

// A relative parameter-file path names a file in the working directory, whichever direction.
// Left to the framework, it would be made absolute against per-user folders, and against a
// different one for reading than for writing.
wxString ResolvePath(const wxString& path) {
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetFullPath();
}

// The framework's file configuration asserts on some malformed files (a window would show an
// assertion dialog): a value without a name, a section that appears twice. Finds them first, with
// their line; an empty text means none was found. A file that cannot be read is the framework's to
// report.
wxString FindMalformedLine(const wxString& path) {
    wxLogNull quiet;
    wxFFile file;
    if (!wxFileName::FileExists(path) || !file.Open(path, "rb")) return wxEmptyString;
    wxString text;
    if (!file.ReadAll(&text, wxConvAuto())) return wxEmptyString;
    // The framework's conversion gives nothing at all for a text it cannot decode, and the file
    // then reads as empty: a later save would replace it.
    if (text.empty() && file.Length() > 0) return _("its text cannot be decoded (it is not UTF-8).");
    text.Replace("\r\n", "\n");
    text.Replace("\r", "\n");
    const wxArrayString lines = wxSplit(text, '\n', '\0');

    // Section names as the framework compares them: without regard to letter case, with "." and
    // ".." resolved and empty parts dropped.
    std::set<wxString> sections;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Read as it stands, such a value could not be written again (the framework asserts).
        if (FindInvalidCharacter(lines[i]) != wxString::npos) {
            return wxString::Format(_("line %d is not valid UTF-8 text."), static_cast<int>(i + 1));
        }
        const wxString line = wxString(lines[i]).Trim(false).Trim(true);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            std::vector<wxString> parts;
            for (const wxString& part : wxSplit(line.Mid(1).BeforeFirst(']'), '/', '\0')) {
                if (part.empty() || part == ".") continue;
                if (part == "..") {
                    if (!parts.empty()) parts.pop_back();
                    continue;
                }
                parts.push_back(part.Lower());
            }
            if (parts.empty()) continue;
            if (!sections.insert(wxJoin(wxArrayString(parts.size(), parts.data()), '/')).second) {
                return wxString::Format(_("the section %s appears twice (line %d)."), line, static_cast<int>(i + 1));
            }
            continue;
        }
        if (line[0] == '=') {
            return wxString::Format(_("line %d holds a value without a name."), static_cast<int>(i + 1));
        }
    }
    return wxEmptyString;
}

// Turns the framework's assertions on the calling thread into a fault of the file while it lives;
// assertions on other threads go to the handler that was there before.
class AssertCapture {
  public:
    AssertCapture() { m_previous = wxSetAssertHandler(&AssertCapture::OnAssert); ms_active = this; }
    ~AssertCapture() {
        ms_active = nullptr;
        wxSetAssertHandler(m_previous);
    }
    const wxString& GetFault() const { return m_fault; }

  private:
    static void OnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message) {
        AssertCapture* active = ms_active;
        if (!active) return;
        if (active->m_thread != wxThread::GetCurrentId()) {
            if (active->m_previous) active->m_previous(file, line, function, condition, message);
            return;
        }
        if (active->m_fault.empty()) active->m_fault = message.empty() ? condition : message;
    }

    wxAssertHandler_t m_previous;
    wxString m_fault;
    const wxThreadIdType m_thread = wxThread::GetCurrentId();
    static AssertCapture* ms_active;
};

AssertCapture* AssertCapture::ms_active = nullptr;

// The parameter file's store. Environment variables are never expanded: a path such as
// "$HOME/dem.tif" or "%TEMP%\dem.tif" comes back as written. A malformed file is read as empty
// and its fault is kept (GetFault).
class ParameterFile {
  public:
    explicit ParameterFile(const wxString& path) : m_path(path) {
        m_fault = FindMalformedLine(path);
        if (!m_fault.empty()) {
            wxStringInputStream empty(wxEmptyString);
            m_config.reset(new wxFileConfig(empty));
        } else {
            AssertCapture capture;
            m_config.reset(new wxFileConfig("Stavik", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
            m_fault = capture.GetFault();
        }
        m_config->SetExpandEnvVars(false);
    }

    // The store writes itself to its file when it is destroyed with unsaved changes; this drops
    // them instead. Saving to a sink clears the store's record of unsaved changes.
    ~ParameterFile() {
        wxCountingOutputStream sink;
        m_config->Save(sink);
    }

    // Why the file cannot be read, logged as an error; false when it can.
    bool ReportFault() const {
        if (m_fault.empty()) return false;
        wxLogError(_("The parameter file %s cannot be read: %s"), m_path, m_fault);
        return true;
    }

    // The first number read that is not finite: its key and its text; empty when none was.
    const wxString& GetNotFiniteKey() const { return m_notFiniteKey; }
    const wxString& GetNotFiniteText() const { return m_notFiniteText; }

    // Writes the store to the file at the path through a temporary file beside it, renamed over
    // the path only once written and closed: the file is whole or unchanged, and a failure leaves
    // no temporary file behind.
    bool Save(const wxString& path) {
        wxMemoryOutputStream buffer;
        if (!m_config->Save(buffer)) return false;
        std::vector<char> bytes(buffer.GetSize());
        if (!bytes.empty()) buffer.CopyTo(bytes.data(), bytes.size());

        // The temporary file becomes the parameter file: it is made with the permissions a new
        // file gets under the user's umask (a temporary-file helper would make it private to its
        // owner), and takes those of the file it replaces, as its owner set them.
        wxStructStat replaced;
        const bool replaces = wxStat(path, &replaced) == 0;
        wxFile file;
        wxString temporary;
        for (int attempt = 0; attempt < 100 && !file.IsOpened(); ++attempt) {
            temporary = path + wxString::Format(".%lu-%d", wxGetProcessId(), attempt);
            wxLogNull quiet;
            if (!file.Create(temporary, false, wxS_DEFAULT)) temporary.clear();
        }
        if (temporary.empty()) return false;
        bool ok = !replaces || wxFileName(temporary).SetPermissions(replaced.st_mode & 07777);
        ok = ok && file.Write(bytes.data(), bytes.size()) == bytes.size();
        ok = file.Flush() && ok;
        ok = file.Close() && ok;
        ok = ok && wxRename(temporary, path) == 0;
        if (!ok) wxRemoveFile(temporary);
        return ok;
    }

    void WriteText(const wxString& key, const wxString& value) { m_config->Write(key, value); }
    // Its group goes too when it is left empty.
    void DeleteEntry(const wxString& key) { m_config->DeleteEntry(key); }
    bool HasEntry(const wxString& key) { return m_config->HasEntry(key); }

    wxString ReadText(const wxString& key, const wxString& defaultValue) {
        wxString value;
        return m_config->Read(key, &value) ? value : defaultValue;
    }

    bool ReadBool(const wxString& key, bool defaultValue) {
        bool value = defaultValue;
        return m_config->Read(key, &value) ? value : defaultValue;
    }

    // Missing or not a whole number: the default.
    int ReadInt(const wxString& key, int defaultValue) {
        int value = 0;
        return ReadTrimmed(key).ToInt(&value) ? value : defaultValue;
    }

    // Numbers are in the C form whatever the user's locale. Missing or not a number: the default.
    // "nan" and "inf" read as numbers but are kept aside: no check could make sense of them.
    double ReadDouble(const wxString& key, double defaultValue) {
        double value = 0.0;
        const wxString text = ReadTrimmed(key);
        if (!text.ToCDouble(&value)) return defaultValue;
        if (!std::isfinite(value) && m_notFiniteKey.empty()) {
            m_notFiniteKey = key;
            m_notFiniteText = text;
        }
        return value;
    }

    // Unset when the key is missing; false when it holds no finite number, or no whole number
    // for a flag (text then holds what it holds).
    bool ReadOptional(const wxString& key, std::optional<double>& value, wxString& text) {
        value.reset();
        if (!HasEntry(key)) return true;
        text = ReadTrimmed(key);
        double number = 0.0;
        if (!text.ToCDouble(&number) || !std::isfinite(number)) return false;
        value = number;
        return true;
    }
    bool ReadOptional(const wxString& key, std::optional<bool>& value, wxString& text) {
        value.reset();
        if (!HasEntry(key)) return true;
        text = ReadTrimmed(key);
        long number = 0;
        if (!text.ToLong(&number)) return false;
        value = number != 0;
        return true;
    }

  private:
    wxString ReadTrimmed(const wxString& key) {
        wxString value;
        m_config->Read(key, &value);
        return value.Trim().Trim(false);
    }

    wxString m_path;
    wxString m_fault;
    wxString m_notFiniteKey;
    wxString m_notFiniteText;
    std::unique_ptr<wxFileConfig> m_config;
};

// The processing settings in the parameter file: a group of their own, after those of the models.
const char* const kPrecisionKey = "/Processing/precision";
const char* const kAvoidStraightPatternsKey = "/Processing/avoidStraightPatterns";
const char* const kNodataKey = "/Processing/nodata";

// The processing settings that the file holds; a missing one stays unset (the preferences then
// give it). A value that cannot be read refuses the file: taking the preference instead would make
// other results than the study's without a word.
bool ReadProcessing(ParameterFile& file, const wxString& path, ProcessingParameters& processing) {
    wxString text;
    if (!file.ReadOptional(kPrecisionKey, processing.precision, text)) {
        wxLogError(_("The value of %s in the parameter file %s is not a finite number: '%s'."), kPrecisionKey, path,
                   text);
        return false;
    }
    for (const auto& flag : {std::make_pair(kAvoidStraightPatternsKey, &processing.avoidStraightPatterns),
                             std::make_pair(kNodataKey, &processing.zeroIsNodata)}) {
        if (!file.ReadOptional(flag.first, *flag.second, text)) {
            wxLogError(_("The value of %s in the parameter file %s is not 0 or 1: '%s'."), flag.first, path, text);
            return false;
        }
    }
    return true;
}

}  // namespace

ProcessingParameters ProcessingParameters::FromPreferences() {
    ProcessingParameters settings;
    // One set: a save of the preferences meanwhile gives either all old or all new values.
    stkConfig::Transaction transaction;
    settings.precision = stkConfig::ReadDouble("/Processing/Precision", 0.0003);
    settings.avoidStraightPatterns = stkConfig::ReadBool("/Processing/AvoidStraightPatterns", false);
    settings.zeroIsNodata = stkConfig::ReadBool("/Output/nodata", false);
    return settings;
}

void stkParameters::FillProcessingFromPreferences() {
    processingParameters = GetEffectiveProcessing();
}

ProcessingParameters stkParameters::GetEffectiveProcessing() const {
    ProcessingParameters settings = processingParameters;
    if (settings.IsComplete()) return settings;
    const ProcessingParameters preferences = ProcessingParameters::FromPreferences();
    if (!settings.precision) settings.precision = preferences.precision;
    if (!settings.avoidStraightPatterns) settings.avoidStraightPatterns = preferences.avoidStraightPatterns;
    if (!settings.zeroIsNodata) settings.zeroIsNodata = preferences.zeroIsNodata;
    return settings;
}

wxString ConditionToString(int condition) {
    switch (condition) {
        case EQ:
            return "EQ";
        case GT:
            return "GT";
        case GE:
            return "GE";
        case LT:
            return "LT";
        case LE:
            return "LE";
        default:
            return "??";
    }
}

SourceCondition ParseCondition(const wxString& text) {
    const SourceCondition conditions[] = {EQ, GT, GE, LT, LE};
    for (SourceCondition condition : conditions) {
        if (text.IsSameAs(ConditionToString(condition), false)) return condition;
    }
    return EQ;
}

stkParameters::stkParameters() : runName(wxDateTime::Now().Format("%Y-%m-%d_%H%M%S")) {}

void stkParameters::SetFriction(const FrictionParameters& friction) {
    frictionParameters = friction;
}

void stkParameters::SetOutputDir(const wxString& dir) {
    outputDir = dir;
    if (!outputDir.empty() && !outputDir.EndsWith(PathSeparator())) {
        outputDir += PathSeparator();
    }
}

void stkParameters::SetFrictionPath(const wxString& path) {
    reachAnglesPath = path;
}

SpreadingParameters stkParameters::GetSpreadingParameters() const {
    return spreadingParameters;
}

wxString stkParameters::GetRunOutputDir() const {
    // No separator between the two: SetOutputDir ends the output folder with one.
    return outputDir + runName + PathSeparator();
}

wxString stkParameters::GetOutputBasePath() const {
    wxString base = GetRunOutputDir() + runName;
    if (chunksNb > 1) base += wxString::Format("-chunk-%d", chunk);
    return base;
}

namespace {

// "." and ".." are resolved in the text.
wxString AbsolutePath(const wxString& path, const wxString& folder) {
    if (path.empty()) return path;
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS, folder);
    return name.GetFullPath();
}

}  // namespace

void stkParameters::MakePathsAbsolute(const wxString& folder) {
    demPath = AbsolutePath(demPath, folder);
    sourcesPath = AbsolutePath(sourcesPath, folder);
    reachAnglesPath = AbsolutePath(reachAnglesPath, folder);
    if (!outputDir.empty()) {
        wxFileName dir = wxFileName::DirName(outputDir);
        dir.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS, folder);
        SetOutputDir(dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR));
    }
}

bool stkParameters::IsRunNameOk(const wxString& name) {
    bool ok = !name.empty() && name != "." && name != "..";
    for (wxString::const_iterator c = name.begin(); ok && c != name.end(); ++c) {
        const wxUniChar::value_type ch = (*c).GetValue();
        const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
        if (ch == '/' || ch == '\\' || control) ok = false;
    }
    if (!ok) {
        wxLogError(_("The run name '%s' is not a plain folder name: it must not be empty, \".\" or \"..\", nor hold a "
                     "path separator or a control character."),
                   name);
    }
    return ok;
}

bool stkParameters::AreNumbersOk() const {
    // NaN passes every range check written as two comparisons, and an infinity most of them.
    if (!std::isfinite(sourceValue)) {
        wxLogError(_("%s must be a finite number (%s given)."), _("The source value"), FormatDouble(sourceValue));
        return false;
    }
    // The options of the chosen models, each in its range.
    if (!CheckOptionValues(*this)) return false;
    const std::optional<double>& precision = processingParameters.precision;
    if (precision && !std::isfinite(*precision)) {
        wxLogError(_("%s must be a finite number (%s given)."), _("The precision"), FormatDouble(*precision));
        return false;
    }
    if (precision && !(*precision >= kMinPrecision && *precision <= kMaxPrecision)) {
        wxLogError(_("The precision must lie between %s and %s (%s given)."), FormatDouble(kMinPrecision),
                   FormatDouble(kMaxPrecision), FormatDouble(*precision));
        return false;
    }
    return true;
}

bool stkParameters::CheckInputFiles() const {
    if (!wxFileName::FileExists(demPath)) {
        wxLogError(_("DEM file not found (%s)."), demPath);
        return false;
    }
    if (!wxFileName::FileExists(sourcesPath)) {
        wxLogError(_("Source file not found (%s)."), sourcesPath);
        return false;
    }
    if (outputDir.empty()) {
        wxLogError(_("No output path has been provided."));
        return false;
    }
    return true;
}

bool stkParameters::CheckModelNames(stkSpreadingModel& spreading, stkPersistenceModel& persistence,
                                    stkFrictionModel& friction) const {
    if (spreadingParameters.algorithm.empty()) {
        wxLogError(_("Spreading algorithm undefined."));
        return false;
    }
    if (persistenceParameters.algorithm.empty()) {
        wxLogError(_("Persistence algorithm undefined."));
        return false;
    }
    if (frictionParameters.algorithm.empty()) {
        wxLogError(_("Friction algorithm undefined."));
        return false;
    }
    if (!FindModel(spreadingParameters.algorithm, spreading)) {
        wxLogError(_("Unknown spreading algorithm : %s"), spreadingParameters.algorithm);
        return false;
    }
    if (!FindModel(persistenceParameters.algorithm, persistence)) {
        wxLogError(_("Unknown persistence algorithm : %s"), persistenceParameters.algorithm);
        return false;
    }
    if (!FindModel(frictionParameters.algorithm, friction)) {
        wxLogError(_("Unknown friction algorithm : %s"), frictionParameters.algorithm);
        return false;
    }
    return true;
}

bool stkParameters::CheckReachAnglesFile() const {
    if (reachAnglesPath.empty()) {
        wxLogError(_("Variable reach angle file not provided."));
        return false;
    }
    if (!wxFileName::FileExists(reachAnglesPath)) {
        wxLogError(_("Variable reach angle file not found (%s)."), reachAnglesPath);
        return false;
    }
    return true;
}

bool stkParameters::CheckChunks() const {
    if (chunk < 1) {
        wxLogError(_("The given chunk (%d) is inferior to 1."), chunk);
        return false;
    }
    if (chunksNb < 1) {
        wxLogError(_("The given chunks number (%d) is inferior to 1."), chunksNb);
        return false;
    }
    if (chunk > chunksNb) {
        wxLogError(_("The given chunk (%d) is higher than the provided number of chunks (chunks-nb = %d)."), chunk,
                   chunksNb);
        return false;
    }
    return true;
}

bool stkParameters::IsOk(bool skipFileChecks) const {
    if (!skipFileChecks && !CheckInputFiles()) return false;
    // A name that is a path would put the run folder anywhere, even outside the output folder.
    if (!IsRunNameOk(runName)) return false;
    if (!outputParameters.Any()) {
        wxLogError(_("No output has been provided."));
        return false;
    }
    stkSpreadingModel spreading;
    stkPersistenceModel persistence;
    stkFrictionModel friction;
    if (!CheckModelNames(spreading, persistence, friction)) return false;
    if (!skipFileChecks && friction == stkFrictionModel::VariableReachAngle && !CheckReachAnglesFile()) return false;
    if (!AreNumbersOk()) return false;
    return CheckChunks();
}

namespace {

// The model blocks in the order of the parameter file.
const stkModelKind kFileOrder[] = {stkModelKind::Spreading, stkModelKind::Persistence, stkModelKind::Friction};

// An option's entry: a number in the C form, a whole number in decimal, a text as it is.
std::pair<wxString, wxString> FileEntry(const stkModelOption& option, const stkParameters& parameters) {
    switch (option.kind) {
        case stkOptionKind::Number:
            return {option.fileKey, FormatDouble(option.GetNumber(parameters))};
        case stkOptionKind::WholeNumber:
            return {option.fileKey, wxString::Format("%d", static_cast<int>(option.GetNumber(parameters)))};
        case stkOptionKind::Word:
        case stkOptionKind::Path:
        default:
            return {option.fileKey, option.GetText(parameters)};
    }
}

void ReadOption(ParameterFile& file, const stkModelOption& option, stkParameters& parameters) {
    switch (option.kind) {
        case stkOptionKind::Number:
            option.number(parameters) = file.ReadDouble(option.fileKey, 0.0);
            break;
        case stkOptionKind::WholeNumber:
            option.wholeNumber(parameters) = file.ReadInt(option.fileKey, 0);
            break;
        case stkOptionKind::Word:
        case stkOptionKind::Path:
        default:
            option.text(parameters) = file.ReadText(option.fileKey, wxEmptyString);
            break;
    }
}

// A kind's algorithm, the options of every model of the kind, then the chosen model's own; an
// algorithm that names no model is refused (what was read before stays read).
bool ReadModelBlock(ParameterFile& file, stkModelKind kind, stkParameters& parameters) {
    const stkModelKindInfo& info = GetModelKind(kind);
    wxString& algorithm = GetAlgorithm(parameters, kind);
    algorithm = file.ReadText(info.algorithmKey, wxEmptyString);
    for (size_t i = 0; i < info.commonOptionsNb; ++i) ReadOption(file, GetOption(info.commonOptions[i]), parameters);
    const stkModelInfo* model = FindModelInfo(kind, algorithm);
    if (!model) {
        wxLogError(wxGetTranslation(info.unknownRefusal), algorithm);
        return false;
    }
    for (size_t i = 0; i < model->optionsNb; ++i) ReadOption(file, GetOption(model->options[i]), parameters);
    return true;
}

}  // namespace

bool stkParameters::GetFileEntries(std::vector<std::pair<wxString, wxString>>& entries) const {
    auto text = [&entries](const char* key, const wxString& value) { entries.emplace_back(key, value); };
    // As the framework's store writes a bool or a whole number.
    auto flag = [&entries](const char* key, bool value) { entries.emplace_back(key, value ? "1" : "0"); };
    auto number = [&entries](const char* key, double value) { entries.emplace_back(key, FormatDouble(value)); };

    text("/RunName", runName);
    text("/DEM", demPath);
    text("/Sources/path", sourcesPath);
    text("/Sources/condition", ConditionToString(sourceCondition));
    number("/Sources/value", sourceValue);
    flag("/Sources/useValue", useSourceValue);
    text("/Output/dir", outputDir);
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        flag(output.parameterKey, outputParameters.IsSelected(output.type));
    }

    // Per kind: its algorithm, the options of every model of the kind, the chosen model's own.
    for (stkModelKind kind : kFileOrder) {
        const stkModelKindInfo& info = GetModelKind(kind);
        const wxString& algorithm = GetAlgorithm(*this, kind);
        text(info.algorithmKey, algorithm);
        if (!FindModelInfo(kind, algorithm)) {
            wxLogError(wxGetTranslation(info.unknownRefusal), algorithm);
            return false;
        }
        for (const stkModelOption* option : GetOptionsInUse(*this, kind)) entries.push_back(FileEntry(*option, *this));
    }

    const ProcessingParameters& processing = processingParameters;
    if (processing.precision) number(kPrecisionKey, *processing.precision);
    if (processing.avoidStraightPatterns) flag(kAvoidStraightPatternsKey, *processing.avoidStraightPatterns);
    if (processing.zeroIsNodata) flag(kNodataKey, *processing.zeroIsNodata);
    return true;
}

bool stkParameters::SaveToFile(const wxString& path) const {
    const wxString fullPath = ResolvePath(path);
    ParameterFile file(fullPath);
    // A file that cannot be read is left as it is.
    if (file.ReportFault()) return false;

    // A refusal leaves the file as it was: nothing has been written into the store yet.
    std::vector<std::pair<wxString, wxString>> entries;
    if (!GetFileEntries(entries)) return false;
    for (const auto& entry : entries) {
        if (FindInvalidCharacter(entry.second) != wxString::npos) {
            wxLogError(_("The parameter file %s cannot be written: the value of %s is not valid text."), fullPath,
                       entry.first);
            return false;
        }
    }
    for (const auto& entry : entries) file.WriteText(entry.first, entry.second);
    // A setting that the set leaves to the preferences must not stay fixed by an earlier save.
    for (const char* key : {kPrecisionKey, kAvoidStraightPatternsKey, kNodataKey}) {
        const bool written =
            std::any_of(entries.begin(), entries.end(), [key](const auto& entry) { return entry.first == key; });
        if (!written) file.DeleteEntry(key);
    }

    if (!file.Save(fullPath)) {
        wxLogError(_("The parameter file %s could not be written."), fullPath);
        return false;
    }
    return true;
}

bool stkParameters::LoadFromFile(const wxString& path) {
    const wxString fullPath = ResolvePath(path);
    ParameterFile file(fullPath);
    if (file.ReportFault()) return false;

    runName = file.ReadText("/RunName", wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S"));
    demPath = file.ReadText("/DEM", wxEmptyString);
    sourcesPath = file.ReadText("/Sources/path", wxEmptyString);
    sourceCondition = ParseCondition(file.ReadText("/Sources/condition", "GT"));
    sourceValue = file.ReadDouble("/Sources/value", 0.0);
    useSourceValue = file.ReadBool("/Sources/useValue", false);
    outputDir = file.ReadText("/Output/dir", wxEmptyString);
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        outputParameters.Select(output.type, file.ReadBool(output.parameterKey, output.parameterDefault));
    }

    for (stkModelKind kind : kFileOrder) {
        if (!ReadModelBlock(file, kind, *this)) return false;
    }

    if (!ReadProcessing(file, fullPath, processingParameters)) return false;

    if (!file.GetNotFiniteKey().empty()) {
        wxLogError(_("The value of %s in the parameter file %s is not a finite number: '%s'."), file.GetNotFiniteKey(),
                   fullPath, file.GetNotFiniteText());
        return false;
    }
    return true;
}
