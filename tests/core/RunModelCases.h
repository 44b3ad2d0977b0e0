#ifndef STK_RUN_MODEL_CASES_H
#define STK_RUN_MODEL_CASES_H

// The models of complete runs as tables of test cases write them, and what such a run needs
// around it: its preferences in a store of its own, its case's name as a test name.

#include <cstring>
#include <string>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "base/stkConfig.h"
#include "params/stkParameters.h"

namespace stktest {

// A spreading algorithm with its friction and persistence models, their options, and the
// preferences the run reads.
struct RunModel {
    const char* spreading;
    double x, dhOrThreshold;  // Holmgren's exponent and dh, or Gamma's exponent and threshold
    const char* friction;
    double angleOrMu, md, maxVelocity;  // the reach angle or Perla's mu, Perla's md
    const char* persistence;
    const char* option;  // the persistence weights
    int memoryLength;
    double memoryOpening;
    bool useSourceValue;
    const char* preferences;  // preference lines, "key=value;..."
};

// Sets the model into the parameters; a variable reach angle reads reachAnglesPath.
inline void ApplyModel(const RunModel& m, const std::string& reachAnglesPath, stkParameters& p) {
    p.useSourceValue = m.useSourceValue;
    p.spreadingParameters.algorithm = m.spreading;
    p.spreadingParameters.holmgrenExponent = m.x;
    p.spreadingParameters.holmgrenDh = m.dhOrThreshold;
    p.spreadingParameters.gammaExponent = m.x;
    p.spreadingParameters.gammaThreshold = m.dhOrThreshold;
    p.frictionParameters.algorithm = m.friction;
    p.frictionParameters.reachAngle = m.angleOrMu;
    p.frictionParameters.perlaMu = m.angleOrMu;
    p.frictionParameters.perlaMd = m.md;
    p.frictionParameters.maxVelocity = m.maxVelocity;
    if (std::strcmp(m.friction, "variable-reach-angle") == 0) p.reachAnglesPath = reachAnglesPath;
    p.persistenceParameters.algorithm = m.persistence;
    p.persistenceParameters.weightsOption = m.option;
    p.persistenceParameters.memoryLength = m.memoryLength;
    p.persistenceParameters.memoryOpening = m.memoryOpening;
}

// The preferences of a model, in a store of their own while the scope lives.
class PreferencesScope {
  public:
    explicit PreferencesScope(const wxString& preferences) {
        wxString ini;
        for (const wxString& line : wxSplit(preferences, ';', '\0')) {
            if (line.IsEmpty()) continue;
            const wxString key = line.BeforeFirst('='), value = line.AfterFirst('=');
            ini += "[" + key.AfterFirst('/').BeforeFirst('/') + "]\n" + key.AfterLast('/') + "=" + value + "\n";
        }
        wxStringInputStream stream(ini);
        m_previous = stkConfig::Set(new wxFileConfig(stream));
    }
    ~PreferencesScope() { delete stkConfig::Set(m_previous); }
    PreferencesScope(const PreferencesScope&) = delete;
    PreferencesScope& operator=(const PreferencesScope&) = delete;

  private:
    wxConfigBase* m_previous;  // put back on destruction
};

// A case's name as a test name: letters, digits and underscores.
inline std::string TestNameOf(const char* name) {
    std::string text = name;
    for (char& ch : text) {
        if (ch == '-') ch = '_';
    }
    return text;
}

}  // namespace stktest

#endif
