#ifndef STK_PARAMETERS_H
#define STK_PARAMETERS_H

#include <utility>
#include <vector>

#include <wx/string.h>

#include "base/stkModelNames.h"
#include "base/stkOutputTypes.h"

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

// Spreading algorithm (a word of stkSpreadingModel, base/stkModelNames.h) and its options.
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

// The longest direction memory: every moving cell of the memory model carries two rings of that
// many values.
const int kMaxMemoryLength = 1000;

// Persistence model (a word of stkPersistenceModel) and its options; weightsOption is a word of
// stkPersistenceWeightsOption.
struct PersistenceParameters {
    wxString algorithm;
    wxString weightsOption;
    int memoryLength = 0;
    double memoryOpening = 0.0;  // degrees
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
    // false, and nothing is written. Unless skipFileChecks, the input files are looked at and,
    // once every check has passed, the run folder is claimed for this run (stkRunFolder: made,
    // or taken over from a run that did not complete); the claim is held until
    // stkRunFolder::Release.
    bool IsOk(bool skipFileChecks = false) const;
    // A run name that is a plain folder name: not empty, neither "." nor "..", no path separator
    // (of any platform) and no control character. Logs why not.
    static bool IsRunNameOk(const wxString& name);

  private:
    // The numbers that the chosen models and the source test use are finite, the constant reach
    // angle lies between 0 and 90 degrees and the memory length within its bound. Logs why not.
    bool AreNumbersOk(stkSpreadingModel spreading, stkFrictionModel friction, stkPersistenceModel persistence) const;

  public:

    // The parameter file (INI). Both resolve a relative path against the working directory.
    bool LoadFromFile(const wxString& path);
    bool SaveToFile(const wxString& path) const;
    // The entries of the parameter file, key and text, in the order SaveToFile writes them: only
    // the keys of the chosen models. False, with the error logged, for a model name it does not know.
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
};

#endif
