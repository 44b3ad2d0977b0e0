#include "models/stkFactory.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "params/stkModelNames.h"
#include "params/stkParameters.h"
#include "models/stkFrictionPerla.h"
#include "models/stkFrictionReachAngle.h"
#include "models/stkFrictionReachAngleVariable.h"
#include "models/stkPersistenceMemory.h"
#include "models/stkPersistenceWeights.h"
#include "models/stkSpreadingConefall.h"
#include "models/stkSpreadingD8.h"
#include "models/stkSpreadingDinf.h"
#include "models/stkSpreadingFairfield.h"
#include "models/stkSpreadingFreeman.h"
#include "models/stkSpreadingGamma.h"
#include "models/stkSpreadingHolmgren.h"
#include "models/stkSpreadingQuinn.h"

stkSpreading* stkFactory::MakeSpreadingAlgorithm(const stkParameters& parameters, bool& success) {
    success = true;

    stkSpreading* spreading = GetInstanceSpreadingAlgorithm(parameters, success);
    stkFriction* friction = GetInstanceFrictionAlgorithm(parameters, success);
    stkPersistence* persistence = GetInstancePersistenceAlgorithm(parameters, success);

    if (!success) {
        wxLogError(_("Spreading algorithm factory failed."));
        delete spreading;
        delete friction;
        delete persistence;
        return nullptr;
    }

    // The run's own settings; those it leaves unset are read from the preferences once, here on the
    // run thread: the workers never touch the store, which the preferences window may be writing.
    const ProcessingParameters processing = parameters.GetEffectiveProcessing();
    if (!spreading->SetSusceptibilityThreshold(*processing.precision)) {
        success = false;
    }
    spreading->SetAvoidStraightPatterns(*processing.avoidStraightPatterns);

    spreading->SetFriction(friction);
    spreading->SetPersistence(persistence);
    return spreading;
}

stkSpreading* stkFactory::GetInstanceSpreadingAlgorithm(const stkParameters& parameters, bool& success) {
    const SpreadingParameters& p = parameters.spreadingParameters;
    stkSpreadingModel model;
    if (!FindModel(p.algorithm, model)) {
        wxLogError(_("Wrong spreading algorithm."));
        success = false;
        return nullptr;
    }

    switch (model) {
        case stkSpreadingModel::Holmgren: {
            stkSpreadingHolmgren* holmgren = new stkSpreadingHolmgren();
            if (!holmgren->SetExponent(p.holmgrenExponent)) {
                wxLogError(_("Wrong spreading option."));
                success = false;
            }
            if (!holmgren->SetDh(p.holmgrenDh)) {
                wxLogError(_("Wrong spreading option."));
                success = false;
            }
            return holmgren;
        }
        case stkSpreadingModel::D8:
            return new stkSpreadingD8();
        case stkSpreadingModel::Dinf:
            return new stkSpreadingDinf();
        case stkSpreadingModel::Fairfield:
        case stkSpreadingModel::Rho8:
            return new stkSpreadingFairfield();
        case stkSpreadingModel::Quinn:
            return new stkSpreadingQuinn();
        case stkSpreadingModel::Freeman:
            return new stkSpreadingFreeman();
        case stkSpreadingModel::Gamma: {
            stkSpreadingGamma* gamma = new stkSpreadingGamma();
            if (!gamma->SetExponent(p.gammaExponent)) {
                wxLogError(_("Wrong spreading option."));
                success = false;
            }
            if (!gamma->SetThreshold(p.gammaThreshold)) {
                wxLogError(_("Wrong spreading option."));
                success = false;
            }
            return gamma;
        }
        case stkSpreadingModel::Conefall:
            return new stkSpreadingConefall();
    }
    return nullptr;
}

stkFriction* stkFactory::GetInstanceFrictionAlgorithm(const stkParameters& parameters, bool& success) {
    const FrictionParameters& p = parameters.frictionParameters;
    stkFrictionModel model;
    if (!FindModel(p.algorithm, model)) {
        wxLogError(_("Wrong friction algorithm."));
        success = false;
        return nullptr;
    }

    stkFriction* friction = nullptr;
    switch (model) {
        case stkFrictionModel::ReachAngle: {
            stkFrictionReachAngle* reachAngle = new stkFrictionReachAngle();
            if (!reachAngle->SetAngleDegrees(p.reachAngle)) {
                wxLogError(_("Wrong friction option."));
                success = false;
            }
            friction = reachAngle;
            break;
        }
        case stkFrictionModel::VariableReachAngle:
            friction = new stkFrictionReachAngleVariable();
            // Without a raster there would be no angle to read anywhere.
            if (parameters.reachAnglesPath.IsEmpty()) {
                wxLogError(_("The variable reach angle friction needs a reach angle raster."));
                wxLogError(_("Wrong friction option."));
                success = false;
            }
            break;
        case stkFrictionModel::Perla: {
            stkFrictionPerla* perla = new stkFrictionPerla();
            if (!perla->SetMu(p.perlaMu)) {
                wxLogError(_("Wrong friction option."));
                success = false;
            }
            if (!perla->SetMass2dragRatio(p.perlaMd)) {
                wxLogError(_("Wrong friction option."));
                success = false;
            }
            friction = perla;
            break;
        }
    }

    if (!std::isfinite(p.maxVelocity)) {
        wxLogError(_("The velocity limit is not a finite number."));
        wxLogError(_("Wrong friction option."));
        success = false;
    } else if (p.maxVelocity > 0.0) {
        // The kinetic energy per unit mass at the velocity limit.
        friction->SetEnergyCap(0.5 * std::pow(p.maxVelocity, 2));
    }
    return friction;
}

stkPersistence* stkFactory::GetInstancePersistenceAlgorithm(const stkParameters& parameters, bool& success) {
    const PersistenceParameters& p = parameters.persistenceParameters;
    stkPersistenceModel model;
    if (!FindModel(p.algorithm, model)) {
        wxLogError(_("Wrong persistence algorithm."));
        success = false;
        return nullptr;
    }

    switch (model) {
        case stkPersistenceModel::Weights: {
            stkPersistenceWeights* weights = new stkPersistenceWeights();
            if (!weights->Init(p.weightsOption)) {
                wxLogError(_("Wrong persistence option."));
                success = false;
            }
            return weights;
        }
        case stkPersistenceModel::Memory: {
            stkPersistenceMemory* memory = new stkPersistenceMemory();
            if (!memory->Init(p.memoryLength, p.memoryOpening)) {
                wxLogError(_("Wrong persistence option."));
                success = false;
            }
            return memory;
        }
    }
    return nullptr;
}
