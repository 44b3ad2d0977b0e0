/*
 * Holds a run's settings, checks them before a run and carries them to and from a parameter file.
 * Saving fills a key/value store in memory and replaces the file in one step at the end; loading
 * reads the same keys back into the members. Both look the algorithm names up with FindModel, and
 * the model found decides which further keys are written or read. The run folder and the base of
 * the output names are derived from the output folder, the run name and the chunk. IsOk comes
 * before a run: loading does not check ranges or whether files exist.
 */
#include "base/stkParameters.h"

#include <vector>

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>

#include "base/stkHelpers.h"
#include "base/stkModelNames.h"
#include "base/stkNumberFormat.h"
#include "base/stkRunFolder.h"

namespace {

// The first separator of the platform's list is its native one, so folders built here end the same
// way everywhere.
wxString PathSeparator() {
    return wxString(wxFileName::GetPathSeparators()[0]);
}

// A relative parameter-file path names a file in the working directory, whichever direction.
// Left to the framework, it would be made absolute against per-user folders, and against a
// different one for reading than for writing.
wxString ResolvePath(const wxString& path) {
    // In the working directory "/work", "run.ini" becomes "/work/run.ini"; an absolute path keeps
    // its place. SaveToFile and LoadFromFile both pass through here, so the same relative path
    // names the same file for both.
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetFullPath();
}

// The parameter file's store. Environment variables are never expanded: a path such as
// "$HOME/dem.tif" or "%TEMP%\dem.tif" comes back as written.
class ParameterFile {
  public:
    // Opens the local file alone, without a global one. Existing content is read in at once, so
    // keys that a later save does not write stay in the file.
    explicit ParameterFile(const wxString& path)
        : m_config("Stavik", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE) {
        m_config.SetExpandEnvVars(false);
    }

    // The store writes itself to its file when it is destroyed with unsaved changes; this drops
    // them instead. Saving to a sink clears the store's record of unsaved changes.
    ~ParameterFile() {
        // The counting stream discards the bytes it receives. This has to happen here, before
        // m_config is destroyed, since the member's own destructor is what would write the file.
        wxCountingOutputStream sink;
        m_config.Save(sink);
    }

    // Writes the store to the file at the path through a temporary file beside it, renamed over
    // the path only once written and closed: the file is whole or unchanged, and a failure leaves
    // no temporary file behind.
    bool Save(const wxString& path) {
        // The whole text is made in memory first, so a store that cannot be serialised fails
        // before anything is created on disk.
        wxMemoryOutputStream buffer;
        if (!m_config.Save(buffer)) return false;
        std::vector<char> bytes(buffer.GetSize());
        if (!bytes.empty()) buffer.CopyTo(bytes.data(), bytes.size());

        wxFile file;
        // The target path serves as the prefix, which puts the temporary file in the same folder
        // and so on the same file system, where a rename needs no copy.
        const wxString temporary = wxFileName::CreateTempFileName(path, &file);
        if (temporary.empty()) return false;
        bool ok = file.Write(bytes.data(), bytes.size()) == bytes.size();
        // The call stands before "&& ok" so that flush and close run even after a failed write:
        // the file must be closed before it is renamed or removed. The rename has the opposite
        // order, as it must not run after any failure.
        ok = file.Flush() && ok;
        ok = file.Close() && ok;
        ok = ok && wxRename(temporary, path) == 0;
        if (!ok) wxRemoveFile(temporary);
        return ok;
    }

    void WriteText(const wxString& key, const wxString& value) { m_config.Write(key, value); }
    void WriteBool(const wxString& key, bool value) { m_config.Write(key, value); }
    // The cast picks the store's overload for long.
    void WriteInt(const wxString& key, int value) { m_config.Write(key, static_cast<long>(value)); }
    // Stored as text from FormatDouble, so the file does not depend on the user's locale and
    // ReadDouble gets exactly the same double back: 0.1 is written "0.1" under a decimal-comma
    // locale too.
    void WriteDouble(const wxString& key, double value) { m_config.Write(key, FormatDouble(value)); }

    // The default stands in for a missing key only; a key present with an empty value gives the
    // empty text.
    wxString ReadText(const wxString& key, const wxString& defaultValue) {
        wxString value;
        return m_config.Read(key, &value) ? value : defaultValue;
    }

    bool ReadBool(const wxString& key, bool defaultValue) {
        bool value = defaultValue;
        return m_config.Read(key, &value) ? value : defaultValue;
    }

    // Missing or not a whole number: the default.
    int ReadInt(const wxString& key, int defaultValue) {
        // " 12 " gives 12, while "12.5" or an empty value gives the default, since the conversion
        // must use up the whole text.
        int value = 0;
        return ReadTrimmed(key).ToInt(&value) ? value : defaultValue;
    }

    // Numbers are in the C form whatever the user's locale. Missing or not a number: the default.
    double ReadDouble(const wxString& key, double defaultValue) {
        double value = 0.0;
        return ReadTrimmed(key).ToCDouble(&value) ? value : defaultValue;
    }

  private:
    // A missing key leaves the text empty. No number can be read from that, which is how ReadInt
    // and ReadDouble come to their default without a test of their own. The two Trim calls take
    // the right end, then the left.
    wxString ReadTrimmed(const wxString& key) {
        wxString value;
        m_config.Read(key, &value);
        return value.Trim().Trim(false);
    }

    wxFileConfig m_config;
};

}  // namespace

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

// Goes through ConditionToString rather than a second table, so the two directions cannot drift
// apart. Case is ignored ("ge" gives GE), but surrounding blanks are not removed.
SourceCondition ParseCondition(const wxString& text) {
    const SourceCondition conditions[] = {EQ, GT, GE, LT, LE};
    for (SourceCondition condition : conditions) {
        if (text.IsSameAs(ConditionToString(condition), false)) return condition;
    }
    // Reached for a text that matches none. A missing key does not end here: LoadFromFile passes
    // "GT" for it.
    return EQ;
}

// The default name is the local time to the second, without colons or separators, so it passes
// IsRunNameOk and can name a folder. Objects made within the same second get the same name.
stkParameters::stkParameters() : runName(wxDateTime::Now().Format("%Y-%m-%d_%H%M%S")) {}

void stkParameters::SetFriction(const FrictionParameters& friction) {
    frictionParameters = friction;
}

void stkParameters::SetOutputDir(const wxString& dir) {
    outputDir = dir;
    // "/data/out" becomes "/data/out/", and a folder already ending with the separator is left
    // alone. An empty folder stays empty: with a separator added it would become the root, and
    // IsOk would no longer see that none was given.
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

// The run name appears twice, as folder and as file prefix. With output folder "/out/" and run
// name "a" the base is "/out/a/a"; for chunk 2 of 4 it is "/out/a/a-chunk-2". Chunks thus share
// one folder without sharing file names.
wxString stkParameters::GetOutputBasePath() const {
    wxString base = GetRunOutputDir() + runName;
    if (chunksNb > 1) base += wxString::Format("-chunk-%d", chunk);
    return base;
}

// Logs the reason itself, so a caller has only to stop on false.
bool stkParameters::IsRunNameOk(const wxString& name) {
    bool ok = !name.empty() && name != "." && name != "..";
    for (wxString::const_iterator c = name.begin(); ok && c != name.end(); ++c) {
        const wxUniChar::value_type ch = (*c).GetValue();
        // Covers the codes below 0x20, then 0x7F to 0x9F: delete and the second control block of
        // Unicode. Other characters outside ASCII are accepted.
        const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
        // Both slashes are refused on every platform, so a name accepted on one is not a path on
        // another.
        if (ch == '/' || ch == '\\' || control) ok = false;
    }
    if (!ok) {
        wxLogError(_("The run name '%s' is not a plain folder name: it must not be empty, \".\" or \"..\", nor hold a "
                     "path separator or a control character."),
                   name);
    }
    return ok;
}

// Stops at the first problem and logs that one alone. With skipFileChecks the input files, the
// output folder and the claim of the run folder are left out, while names, outputs, algorithms and
// chunks are still checked.
bool stkParameters::IsOk(bool skipFileChecks) const {
    if (!skipFileChecks) {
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
    }
    // A name that is a path would put the run folder anywhere, even outside the output folder.
    if (!IsRunNameOk(runName)) return false;

    if (!outputParameters.Any()) {
        wxLogError(_("No output has been provided."));
        return false;
    }
    // An empty name is told apart from an unknown one so that the message can say which it is.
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
    // FindModel is called here for its result alone; of the three models looked up, only the
    // friction model is used further down.
    stkSpreadingModel spreading;
    if (!FindModel(spreadingParameters.algorithm, spreading)) {
        wxLogError(_("Unknown spreading algorithm : %s"), spreadingParameters.algorithm);
        return false;
    }
    stkPersistenceModel persistence;
    if (!FindModel(persistenceParameters.algorithm, persistence)) {
        wxLogError(_("Unknown persistence algorithm : %s"), persistenceParameters.algorithm);
        return false;
    }
    stkFrictionModel friction;
    if (!FindModel(frictionParameters.algorithm, friction)) {
        wxLogError(_("Unknown friction algorithm : %s"), frictionParameters.algorithm);
        return false;
    }

    // The reach angle file matters to this one model; with another, a path left over from earlier
    // settings is not looked at.
    if (!skipFileChecks && friction == stkFrictionModel::VariableReachAngle) {
        if (reachAnglesPath.empty()) {
            wxLogError(_("Variable reach angle file not provided."));
            return false;
        }
        if (!wxFileName::FileExists(reachAnglesPath)) {
            wxLogError(_("Variable reach angle file not found (%s)."), reachAnglesPath);
            return false;
        }
    }

    // Chunks count from 1, so the three tests together keep 1 <= chunk <= chunksNb. A run that is
    // not split is chunk 1 of 1; chunk 5 of 4 is refused.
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

    // Last, so that a refused parameter set writes nothing.
    if (!skipFileChecks && !stkRunFolder::Claim(*this)) return false;
    return true;
}

// Until file.Save near the end, everything written goes to memory only. Each early return destroys
// the store, which drops its changes.
bool stkParameters::SaveToFile(const wxString& path) const {
    const wxString fullPath = ResolvePath(path);
    ParameterFile file(fullPath);

    file.WriteText("/RunName", runName);
    file.WriteText("/DEM", demPath);
    file.WriteText("/Sources/path", sourcesPath);
    file.WriteText("/Sources/condition", ConditionToString(sourceCondition));
    file.WriteDouble("/Sources/value", sourceValue);
    file.WriteBool("/Sources/useValue", useSourceValue);
    file.WriteText("/Output/dir", outputDir);
    // Keys come from the output type table, and LoadFromFile walks the same table, so both sides
    // agree on each switch's key.
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        file.WriteBool(output.parameterKey, outputParameters.IsSelected(output.type));
    }

    // A refusal below leaves the file as it was: what was written so far is dropped with the store.
    const SpreadingParameters& spreading = spreadingParameters;
    file.WriteText("/Spreading/algorithm", spreading.algorithm);
    stkSpreadingModel spreadingModel;
    if (!FindModel(spreading.algorithm, spreadingModel)) {
        wxLogError(_("Unknown spreading algorithm : %s"), spreading.algorithm);
        return false;
    }
    // "/Spreading/x" holds the exponent of whichever model is named, so its meaning depends on
    // "/Spreading/algorithm". Any other spreading model adds no keys of its own here.
    if (spreadingModel == stkSpreadingModel::Holmgren) {
        file.WriteDouble("/Spreading/x", spreading.holmgrenExponent);
        file.WriteDouble("/Spreading/dh", spreading.holmgrenDh);
    } else if (spreadingModel == stkSpreadingModel::Gamma) {
        file.WriteDouble("/Spreading/x", spreading.gammaExponent);
        file.WriteDouble("/Spreading/threshold", spreading.gammaThreshold);
    }

    const PersistenceParameters& persistence = persistenceParameters;
    file.WriteText("/Persistence/algorithm", persistence.algorithm);
    stkPersistenceModel persistenceModel;
    if (!FindModel(persistence.algorithm, persistenceModel)) {
        wxLogError(_("Unknown persistence algorithm : %s"), persistence.algorithm);
        return false;
    }
    switch (persistenceModel) {
        case stkPersistenceModel::Weights:
            file.WriteText("/Persistence/option", persistence.weightsOption);
            break;
        case stkPersistenceModel::Memory:
            file.WriteInt("/Persistence/length", persistence.memoryLength);
            file.WriteDouble("/Persistence/opening", persistence.memoryOpening);
            break;
    }

    const FrictionParameters& friction = frictionParameters;
    file.WriteText("/Friction/algorithm", friction.algorithm);
    // The velocity limit is written whatever the friction model, unlike the keys in the switch
    // below.
    file.WriteDouble("/Friction/limit", friction.maxVelocity);
    stkFrictionModel frictionModel;
    if (!FindModel(friction.algorithm, frictionModel)) {
        wxLogError(_("Unknown friction algorithm : %s"), friction.algorithm);
        return false;
    }
    switch (frictionModel) {
        case stkFrictionModel::ReachAngle:
            file.WriteDouble("/Friction/angle", friction.reachAngle);
            break;
        case stkFrictionModel::VariableReachAngle:
            // The path is a member of the parameters themselves, not of the friction group, though
            // its key lies under "/Friction".
            file.WriteText("/Friction/path", reachAnglesPath);
            break;
        case stkFrictionModel::Perla:
            file.WriteDouble("/Friction/mu", friction.perlaMu);
            file.WriteDouble("/Friction/md", friction.perlaMd);
            break;
    }

    if (!file.Save(fullPath)) {
        wxLogError(_("The parameter file %s could not be written."), fullPath);
        return false;
    }
    return true;
}

// Returns false at the first unknown algorithm, and the object is then part loaded: members read
// before that point have their new values, later ones keep their old values.
bool stkParameters::LoadFromFile(const wxString& path) {
    ParameterFile file(ResolvePath(path));

    runName = file.ReadText("/RunName", wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S"));
    demPath = file.ReadText("/DEM", wxEmptyString);
    sourcesPath = file.ReadText("/Sources/path", wxEmptyString);
    sourceCondition = ParseCondition(file.ReadText("/Sources/condition", "GT"));
    sourceValue = file.ReadDouble("/Sources/value", 0.0);
    useSourceValue = file.ReadBool("/Sources/useValue", false);
    outputDir = file.ReadText("/Output/dir", wxEmptyString);
    // A key the file lacks takes the table's default for that output, not the switch's current
    // value.
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        outputParameters.Select(output.type, file.ReadBool(output.parameterKey, output.parameterDefault));
    }

    SpreadingParameters& spreading = spreadingParameters;
    spreading.algorithm = file.ReadText("/Spreading/algorithm", wxEmptyString);
    stkSpreadingModel spreadingModel;
    if (!FindModel(spreading.algorithm, spreadingModel)) {
        wxLogError(_("Unknown spreading algorithm : %s"), spreading.algorithm);
        return false;
    }
    // The fields of the model not chosen keep what they held before the load. A number that is
    // missing or unreadable becomes 0, not the previous value.
    if (spreadingModel == stkSpreadingModel::Holmgren) {
        spreading.holmgrenExponent = file.ReadDouble("/Spreading/x", 0.0);
        spreading.holmgrenDh = file.ReadDouble("/Spreading/dh", 0.0);
    } else if (spreadingModel == stkSpreadingModel::Gamma) {
        spreading.gammaExponent = file.ReadDouble("/Spreading/x", 0.0);
        spreading.gammaThreshold = file.ReadDouble("/Spreading/threshold", 0.0);
    }

    PersistenceParameters& persistence = persistenceParameters;
    persistence.algorithm = file.ReadText("/Persistence/algorithm", wxEmptyString);
    stkPersistenceModel persistenceModel;
    if (!FindModel(persistence.algorithm, persistenceModel)) {
        wxLogError(_("Unknown persistence algorithm : %s"), persistence.algorithm);
        return false;
    }
    // Read only once the model is known, with the keys that SaveToFile writes for it; a key added
    // on one side needs its counterpart on the other.
    switch (persistenceModel) {
        case stkPersistenceModel::Weights:
            persistence.weightsOption = file.ReadText("/Persistence/option", wxEmptyString);
            break;
        case stkPersistenceModel::Memory:
            persistence.memoryLength = file.ReadInt("/Persistence/length", 0);
            persistence.memoryOpening = file.ReadDouble("/Persistence/opening", 0.0);
            break;
    }

    FrictionParameters& friction = frictionParameters;
    friction.algorithm = file.ReadText("/Friction/algorithm", wxEmptyString);
    friction.maxVelocity = file.ReadDouble("/Friction/limit", 0.0);
    stkFrictionModel frictionModel;
    if (!FindModel(friction.algorithm, frictionModel)) {
        wxLogError(_("Unknown friction algorithm : %s"), friction.algorithm);
        return false;
    }
    // The path of the reach angle file is replaced only when this model is chosen; otherwise the
    // one set before stays.
    switch (frictionModel) {
        case stkFrictionModel::ReachAngle:
            friction.reachAngle = file.ReadDouble("/Friction/angle", 0.0);
            break;
        case stkFrictionModel::VariableReachAngle:
            reachAnglesPath = file.ReadText("/Friction/path", wxEmptyString);
            break;
        case stkFrictionModel::Perla:
            friction.perlaMu = file.ReadDouble("/Friction/mu", 0.0);
            friction.perlaMd = file.ReadDouble("/Friction/md", 0.0);
            break;
    }

    return true;
}
