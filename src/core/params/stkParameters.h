#ifndef STK_PARAMETERS_H
#define STK_PARAMETERS_H

#include <optional>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "params/stkModelNames.h"
#include "params/stkOutputTypes.h"

// The test a cell of the sources raster must pass, against the source value, to be a source cell.
enum SourceCondition {
    EQ = 0,
    GT = 1,
    GE = 2,
    LT = 3,
    LE = 4,
};

// "EQ", "GT", "GE", "LT", "LE"; any other code gives "??".
wxString ConditionToString(int condition);
// The code of a condition text, compared without regard to case; any other text gives EQ.
SourceCondition ParseCondition(const wxString& text);

// Spreading algorithm (a word of stkSpreadingModel, params/stkModelNames.h) and its options.
struct SpreadingParameters {
    wxString algorithm;
    double holmgrenExponent = 0.0;
    double holmgrenDh = 0.0;
    double gammaExponent = 0.0;
    double gammaThreshold = 0.0;  // degrees
};

// Friction model (a word of stkFrictionModel) and its options. The raster of variable reach angles
// is the record's own reachAnglesPath.
struct FrictionParameters {
    wxString algorithm;
    double reachAngle = 0.0;  // degrees
    double perlaMu = 0.0;
    double perlaMd = 0.0;
    double maxVelocity = 0.0;  // velocity limit; 0 or below: none
};

// Persistence model (a word of stkPersistenceModel) and its options; weightsOption is a word of
// stkPersistenceWeightsOption.
struct PersistenceParameters {
    wxString algorithm;
    wxString weightsOption;
    int memoryLength = 0;
    double memoryOpening = 0.0;  // degrees
};

// The susceptibility below which a share stops spreading (the precision): the range the engine accepts.
const double kMinPrecision = 1e-10;
const double kMaxPrecision = 0.01;

// The settings of the user preferences that change a run's results, as a study fixes them: its
// parameter file or the command line set them; one left unset is taken from the preferences when
// the run starts (FillProcessingFromPreferences), so that the run, its log, its parameter file and
// its rasters all hold the values the results were made with. (Whether the final rasters are
// sparse or compressed changes their encoding, not their cells: those stay preferences.)
struct ProcessingParameters {
    std::optional<double> precision;               // "/Processing/Precision"
    std::optional<bool> avoidStraightPatterns;     // "/Processing/AvoidStraightPatterns"
    std::optional<bool> zeroIsNodata;              // "/Output/nodata": rasters of the run declare 0 as nodata

    bool operator==(const ProcessingParameters& other) const {
        return precision == other.precision && avoidStraightPatterns == other.avoidStraightPatterns &&
               zeroIsNodata == other.zeroIsNodata;
    }
    bool operator!=(const ProcessingParameters& other) const { return !(*this == other); }
    // Every setting is set.
    bool IsComplete() const { return precision && avoidStraightPatterns && zeroIsNodata; }
    // The settings as the user preferences hold them now (their defaults where a key is missing or
    // unreadable), read as one set. Any thread.
    static ProcessingParameters FromPreferences();
};

// The complete description of one run. A value: copied whole, never shared between threads.
// Fields are read and set directly; the operations below do more than store a value.
class stkParameters {
  public:
    // Defaults; the run name is the local date and time "%Y-%m-%d_%H%M%S".
    stkParameters();
    stkParameters(const stkParameters&) = default;
    stkParameters& operator=(const stkParameters&) = default;
    virtual ~stkParameters() = default;

    void SetFriction(const FrictionParameters& friction);
    // Appends the platform's path separator when the text does not end with it; empty stays empty.
    void SetOutputDir(const wxString& dir);
    void SetFrictionPath(const wxString& path);
    SpreadingParameters GetSpreadingParameters() const;

    // The run folder: outputDir directly followed by runName and the path separator.
    wxString GetRunOutputDir() const;
    // The start of every output file name: the run folder, the run name and, for a run split into
    // chunks, "-chunk-N".
    wxString GetOutputBasePath() const;

    // The checks of a parameter set, in order; the first that fails logs its error and returns
    // false. Unless skipFileChecks, the input files are looked at (nothing is written: the run
    // folder is claimed by the door into a run, run/stkRunAdmission.h).
    bool IsOk(bool skipFileChecks = false) const;
    // A run name that is a plain folder name: not empty, neither "." nor "..", no path separator
    // (of any platform) and no control character. Logs why not.
    static bool IsRunNameOk(const wxString& name);

  private:
    // The parts of IsOk, in its order; each logs why not.
    bool CheckInputFiles() const;
    bool CheckModelNames(stkSpreadingModel& spreading, stkPersistenceModel& persistence,
                         stkFrictionModel& friction) const;
    bool CheckReachAnglesFile() const;
    bool CheckChunks() const;
    // The source value is finite, the options of the chosen models lie in their ranges
    // (params/stkOptionChecks.h) and the precision in its own. Logs why not.
    bool AreNumbersOk() const;

  public:

    // Takes each processing setting that the set leaves unset from the user preferences (one read
    // of the store). Called once when a run starts.
    void FillProcessingFromPreferences();
    // The processing settings, with the unset ones as the preferences hold them now.
    ProcessingParameters GetEffectiveProcessing() const;

    // The parameter file (INI). Both resolve a relative path against the working directory.
    bool LoadFromFile(const wxString& path);
    bool SaveToFile(const wxString& path) const;
    // The entries of the parameter file, key and text, in the order SaveToFile writes them: only
    // the keys of the chosen models, then the processing settings that are set, in a group of
    // their own ("Processing") that readers which do not know it pass over. False, with the error
    // logged, for a model name it does not know.
    bool GetFileEntries(std::vector<std::pair<wxString, wxString>>& entries) const;

    // Makes the paths of the inputs and the output folder absolute: a relative one is taken
    // relative to the folder (the working directory when empty). Empty paths stay empty; the
    // output folder keeps its ending separator.
    void MakePathsAbsolute(const wxString& folder = wxEmptyString);

    wxString runName;
    wxString demPath;
    wxString sourcesPath;
    wxString reachAnglesPath;
    wxString outputDir;
    bool useSourceValue = false;
    int chunksNb = 1;
    int chunk = 1;
    int sourceCondition = GT;
    double sourceValue = 0.0;
    FrictionParameters frictionParameters;
    PersistenceParameters persistenceParameters;
    SpreadingParameters spreadingParameters;
    OutputParameters outputParameters;
    ProcessingParameters processingParameters;
};

#endif
