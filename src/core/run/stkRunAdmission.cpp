#include "run/stkRunAdmission.h"

#include "params/stkParameters.h"
#include "run/stkRunFolder.h"
#include "data/stkCoordinateSystems.h"

bool AdmitRun(const stkParameters& parameters) {
    // Inputs in coordinate systems that the run cannot use are refused before anything is written.
    if (!CheckInputCoordinateSystems(parameters.demPath, parameters.sourcesPath, parameters.reachAnglesPath)) {
        return false;
    }
    if (!parameters.IsOk(false)) return false;
    return stkRunFolder::Claim(parameters);
}
