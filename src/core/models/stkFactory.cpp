#include "models/stkFactory.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "params/stkModelCatalogue.h"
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

namespace {

// The value of an option in the parameter set, read through the catalogue.
double Number(const stkParameters& parameters, stkOptionId id) {
    return GetOption(id).GetNumber(parameters);
}

const wxString& Text(const stkParameters& parameters, stkOptionId id) {
    return GetOption(id).GetText(parameters);
}

// After a setter of a model of that kind refused its value (the setter said why): the kind's own
// refusal ("Wrong spreading option.").
void CheckOption(bool accepted, stkModelKind kind, bool& success) {
    if (accepted) return;
    wxLogError("%s", wxGetTranslation(GetModelKind(kind).wrongOptionRefusal));
    success = false;
}

// The model of that kind that the parameter set names; null, with the kind's refusal ("Wrong
// spreading algorithm."), when its word names none.
const stkModelInfo* FindModelOfKind(const stkParameters& parameters, stkModelKind kind, bool& success) {
    const stkModelInfo* model = FindModelInfo(kind, GetAlgorithm(parameters, kind));
    if (!model) {
        wxLogError("%s", wxGetTranslation(GetModelKind(kind).wrongModelRefusal));
        success = false;
    }
    return model;
}

}  // namespace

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

// Each model is built here, where its class is named; its options are set in the catalogue's order.
stkSpreading* stkFactory::GetInstanceSpreadingAlgorithm(const stkParameters& parameters, bool& success) {
    const stkModelKind kind = stkModelKind::Spreading;
    const stkModelInfo* model = FindModelOfKind(parameters, kind, success);
    if (!model) return nullptr;

    switch (static_cast<stkSpreadingModel>(model->model)) {
        case stkSpreadingModel::Holmgren: {
            stkSpreadingHolmgren* holmgren = new stkSpreadingHolmgren();
            CheckOption(holmgren->SetExponent(Number(parameters, stkOptionId::HolmgrenExponent)), kind, success);
            CheckOption(holmgren->SetDh(Number(parameters, stkOptionId::HolmgrenDh)), kind, success);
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
            CheckOption(gamma->SetExponent(Number(parameters, stkOptionId::GammaExponent)), kind, success);
            CheckOption(gamma->SetThreshold(Number(parameters, stkOptionId::GammaThreshold)), kind, success);
            return gamma;
        }
        case stkSpreadingModel::Conefall:
            return new stkSpreadingConefall();
    }
    // A model of the catalogue that no class builds yet.
    wxLogError("%s", wxGetTranslation(GetModelKind(kind).wrongModelRefusal));
    success = false;
    return nullptr;
}

namespace {

stkFriction* MakeFrictionModel(const stkParameters& parameters, stkFrictionModel model, bool& success) {
    const stkModelKind kind = stkModelKind::Friction;
    switch (model) {
        case stkFrictionModel::ReachAngle: {
            stkFrictionReachAngle* reachAngle = new stkFrictionReachAngle();
            CheckOption(reachAngle->SetAngleDegrees(Number(parameters, stkOptionId::ReachAngle)), kind, success);
            return reachAngle;
        }
        case stkFrictionModel::VariableReachAngle:
            // Without a raster there would be no angle to read anywhere.
            if (Text(parameters, stkOptionId::ReachAnglesPath).IsEmpty()) {
                wxLogError(_("The variable reach angle friction needs a reach angle raster."));
                CheckOption(false, kind, success);
            }
            return new stkFrictionReachAngleVariable();
        case stkFrictionModel::Perla: {
            stkFrictionPerla* perla = new stkFrictionPerla();
            CheckOption(perla->SetMu(Number(parameters, stkOptionId::PerlaMu)), kind, success);
            CheckOption(perla->SetMass2dragRatio(Number(parameters, stkOptionId::PerlaMd)), kind, success);
            return perla;
        }
    }
    wxLogError("%s", wxGetTranslation(GetModelKind(kind).wrongModelRefusal));
    success = false;
    return nullptr;
}

}  // namespace

stkFriction* stkFactory::GetInstanceFrictionAlgorithm(const stkParameters& parameters, bool& success) {
    const stkModelKind kind = stkModelKind::Friction;
    const stkModelInfo* model = FindModelOfKind(parameters, kind, success);
    if (!model) return nullptr;
    stkFriction* friction = MakeFrictionModel(parameters, static_cast<stkFrictionModel>(model->model), success);
    if (!friction) return nullptr;

    // The option every friction model shares: 0 or below is no limit.
    const double maxVelocity = Number(parameters, stkOptionId::MaxVelocity);
    if (!std::isfinite(maxVelocity)) {
        wxLogError(_("The velocity limit is not a finite number."));
        CheckOption(false, kind, success);
    } else if (maxVelocity > 0.0) {
        // The kinetic energy per unit mass at the velocity limit.
        friction->SetEnergyCap(0.5 * std::pow(maxVelocity, 2));
    }
    return friction;
}

stkPersistence* stkFactory::GetInstancePersistenceAlgorithm(const stkParameters& parameters, bool& success) {
    const stkModelKind kind = stkModelKind::Persistence;
    const stkModelInfo* model = FindModelOfKind(parameters, kind, success);
    if (!model) return nullptr;

    switch (static_cast<stkPersistenceModel>(model->model)) {
        case stkPersistenceModel::Weights: {
            stkPersistenceWeights* weights = new stkPersistenceWeights();
            CheckOption(weights->Init(Text(parameters, stkOptionId::WeightsOption)), kind, success);
            return weights;
        }
        case stkPersistenceModel::Memory: {
            stkPersistenceMemory* memory = new stkPersistenceMemory();
            // A whole number in the parameter set: the conversion back to int is exact.
            const int length = static_cast<int>(Number(parameters, stkOptionId::MemoryLength));
            CheckOption(memory->Init(length, Number(parameters, stkOptionId::MemoryOpening)), kind, success);
            return memory;
        }
    }
    wxLogError("%s", wxGetTranslation(GetModelKind(kind).wrongModelRefusal));
    success = false;
    return nullptr;
}
