/*
 * Holds the constant tables of options, models and kinds, and the lookups that read them. A kind
 * and the algorithm word of a parameter set lead to a model's row, the ids in that row lead to
 * option rows, and the function pointers in an option row lead back to the field of the parameter
 * set. Kinds are found by position, options by id, and models through lists grouped by kind on
 * first use. The model, kind and option lookups hand out pointers and references into the tables,
 * so callers own nothing and may keep them for the whole run.
 */
#include "params/stkModelCatalogue.h"

#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "params/stkParameters.h"

// A test build adds models of its own: a header (named by STK_CATALOGUE_EXTENSION) that defines
// rows to append to the options (STK_CATALOGUE_EXTRA_OPTIONS) and to the models
// (STK_CATALOGUE_EXTRA_MODELS). The program's build has none.
#ifdef STK_CATALOGUE_EXTENSION
#include STK_CATALOGUE_EXTENSION
#endif
#ifndef STK_CATALOGUE_EXTRA_OPTIONS
#define STK_CATALOGUE_EXTRA_OPTIONS
#endif
#ifndef STK_CATALOGUE_EXTRA_MODELS
#define STK_CATALOGUE_EXTRA_MODELS
#endif

namespace {

// Stands for a missing bound. The rows pair it with an end that is not included, and
// stkRange::Contains refuses infinite values in any case, so "no upper bound" still means finite
// numbers only.
const double kInfinity = std::numeric_limits<double>::infinity();

// Builds a range that accepts both of its ends: Closed(1.0, 100.0) takes 1 and 100 and refuses
// 100.5. A range with an open end is written out in its row, as for the memory opening, which
// takes 90 but not 315.
constexpr stkRange Closed(double low, double high) {
    return {{low, true}, {high, true}};
}

// The position of a word is the value of its stkPersistenceWeightsOption: "cosine" at index 2 is
// Cosine. Words and enum must therefore change together, and the count 4 in the weights option's
// row must follow the length of this array.
const char* const kWeightsWords[] = {"default", "gamma", "cosine", "null"};

// The options, in the order of stkOptionId. The texts that the models log are theirs as they
// stand; the others are generated from the range (stkOptionChecks.h).
const stkModelOption kOptions[] = {
    {stkOptionId::HolmgrenExponent, stkOptionKind::Number, "/Spreading/x", "holmgren-x",
     "Spreading - Holmgren's exponent", "the slopes' exponent", wxTRANSLATE("Holmgren's exponent"), "",
     Closed(1.0, 100.0), nullptr, 0, true, 0.0, nullptr, false,
     wxTRANSLATE("Holmgren's exponent cannot be inferior to 1."),
     wxTRANSLATE("Holmgren's exponent cannot be superior to 100."),
     [](stkParameters& p) -> double& { return p.spreadingParameters.holmgrenExponent; }, nullptr, nullptr},
    {stkOptionId::HolmgrenDh, stkOptionKind::Number, "/Spreading/dh", "holmgren-dh",
     "Spreading - Holmgren's modified dh",
     "raises the cell first, so that slightly higher neighbours get a share too", wxTRANSLATE("Holmgren's dh"), "m",
     Closed(0.0, 100.0), nullptr, 0, false,
     0.0, nullptr, false, wxTRANSLATE("Holmgren's dh cannot be inferior to 0."),
     wxTRANSLATE("Holmgren's dh cannot be superior to 100."),
     [](stkParameters& p) -> double& { return p.spreadingParameters.holmgrenDh; }, nullptr, nullptr},
    {stkOptionId::GammaExponent, stkOptionKind::Number, "/Spreading/x", "gamma-x", "Spreading - Gamma's exponent",
     "the exponent of the share below the threshold",
     wxTRANSLATE("Gamma's exponent"), "", Closed(1.0, 100.0), nullptr, 0, true, 0.0, nullptr, false,
     wxTRANSLATE("Gamma's exponent cannot be inferior to 1."),
     wxTRANSLATE("Gamma's exponent cannot be superior to 100."),
     [](stkParameters& p) -> double& { return p.spreadingParameters.gammaExponent; }, nullptr, nullptr},
    {stkOptionId::GammaThreshold, stkOptionKind::Number, "/Spreading/threshold", "gamma-threshold",
     "Spreading - Gamma's threshold", "the threshold angle that separates steep from gentle terrain",
     wxTRANSLATE("Gamma's threshold"), "degrees", Closed(0.0, 90.0), nullptr, 0,
     false, 0.0, nullptr, false, wxTRANSLATE("Gamma's threshold (degrees) cannot be inferior to 0."),
     wxTRANSLATE("Gamma's threshold (degrees) cannot be superior to 90."),
     [](stkParameters& p) -> double& { return p.spreadingParameters.gammaThreshold; }, nullptr, nullptr},
    // From 90 degrees on no neighbour ever gets energy: a run would spread nothing and look
    // like a finished study.
    {stkOptionId::ReachAngle, stkOptionKind::Number, "/Friction/angle", "reach-angle", "Friction - reach angle value",
     "the reach angle",
     wxTRANSLATE("The reach angle"), "degrees", {{0.0, false}, {90.0, false}}, nullptr, 0, true, 0.0, nullptr, false,
     wxTRANSLATE("The reach angle cannot be inferior or equal to 0."), nullptr,
     [](stkParameters& p) -> double& { return p.frictionParameters.reachAngle; }, nullptr, nullptr},
    {stkOptionId::ReachAnglesPath, stkOptionKind::Path, "/Friction/path", "reach-angles",
     "Friction - Path to the variable reach angles file",
     "the raster of reach angles in degrees; cells of other sizes are regridded onto the DEM's grid",
     wxTRANSLATE("The variable reach angle file"), "",
     {{-kInfinity, false}, {kInfinity, false}}, nullptr, 0, true, 0.0, nullptr, false, nullptr, nullptr, nullptr,
     nullptr, [](stkParameters& p) -> wxString& { return p.reachAnglesPath; }},
    {stkOptionId::PerlaMu, stkOptionKind::Number, "/Friction/mu", "perla-mu", "Friction - Perla's mu parameter",
     "the friction coefficient",
     wxTRANSLATE("Perla's mu"), "", {{0.0, false}, {kInfinity, false}}, nullptr, 0, true, 0.0, nullptr, false,
     wxTRANSLATE("The friction coefficient mu cannot be inferior or equal to 0."), nullptr,
     [](stkParameters& p) -> double& { return p.frictionParameters.perlaMu; }, nullptr, nullptr},
    {stkOptionId::PerlaMd, stkOptionKind::Number, "/Friction/md", "perla-md",
     "Friction - Perla's mass to drag ratio parameter", "the mass-to-drag ratio",
     wxTRANSLATE("Perla's mass to drag ratio"), "m",
     {{0.0, false}, {kInfinity, false}}, nullptr, 0, true, 0.0, nullptr, false,
     wxTRANSLATE("The mass to drag ratio cannot be inferior or equal to 0."), nullptr,
     [](stkParameters& p) -> double& { return p.frictionParameters.perlaMd; }, nullptr, nullptr},
    {stkOptionId::MaxVelocity, stkOptionKind::Number, "/Friction/limit", "max-velocity",
     "Friction - maximum velocity", "the velocity limit of every friction model",
     wxTRANSLATE("The velocity limit"), "m/s", {{0.0, false}, {kInfinity, false}}, nullptr, 0, false, 0.0, nullptr,
     true, nullptr, nullptr, [](stkParameters& p) -> double& { return p.frictionParameters.maxVelocity; }, nullptr,
     nullptr},
    {stkOptionId::WeightsOption, stkOptionKind::Word, "/Persistence/option", "weights",
     "Persistence - weights options", "the set of weights:", wxTRANSLATE("The weights option"), "",
     {{-kInfinity, false}, {kInfinity, false}}, kWeightsWords, 4, false, 0.0, "default", false, nullptr, nullptr,
     nullptr, nullptr,
     [](stkParameters& p) -> wxString& { return p.persistenceParameters.weightsOption; }},
    // Every moving cell of the memory model carries two rings of that many values: 10^8 took
    // 3.2 GB for three source cells.
    {stkOptionId::MemoryLength, stkOptionKind::WholeNumber, "/Persistence/length", "memory-length",
     "Persistence - memory length value", "the number of recent cells whose slope is remembered",
     wxTRANSLATE("The memory length"), "cells", Closed(2.0, 1000.0),
     nullptr, 0, true, 0.0, nullptr, false, wxTRANSLATE("The length must be superior to 1."), nullptr, nullptr,
     [](stkParameters& p) -> int& { return p.persistenceParameters.memoryLength; }, nullptr},
    {stkOptionId::MemoryOpening, stkOptionKind::Number, "/Persistence/opening", "memory-opening",
     "Persistence - memory opening value", "the opening of the cone", wxTRANSLATE("The memory opening"), "degrees",
     {{90.0, true}, {315.0, false}}, nullptr, 0, true, 0.0, nullptr, false,
     wxTRANSLATE("The opening must be superior to 90\u00b0."),
     wxTRANSLATE("The opening must be inferior to 315\u00b0."),
     [](stkParameters& p) -> double& { return p.persistenceParameters.memoryOpening; }, nullptr, nullptr},
    STK_CATALOGUE_EXTRA_OPTIONS
};

// It is a real id, equal to that of Holmgren's exponent, so nothing in a filled place shows that
// it is unused. Only the counts (optionsNb, commonOptionsNb) tell how many places are valid, and
// every loop over the ids has to stop there.
constexpr stkOptionId kNone = stkOptionId::HolmgrenExponent;  // filler of an unused place

// The models of each kind, in the order of the usage; the unlisted ones last.
const stkModelInfo kModels[] = {
    {stkModelKind::Spreading, int(stkSpreadingModel::Holmgren), "holmgren", true,
     {stkOptionId::HolmgrenExponent, stkOptionId::HolmgrenDh}, 2,
     "Holmgren (1994): each lower neighbour gets its slope to the power of an exponent"},
    {stkModelKind::Spreading, int(stkSpreadingModel::D8), "d8", true, {kNone, kNone}, 0,
     "everything to the steepest neighbour"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Dinf), "dinf", true, {kNone, kNone}, 0,
     "D-infinity (Tarboton 1997): shared by the two neighbours around the steepest direction"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Fairfield), "fairfield", true, {kNone, kNone}, 0,
     "each lower neighbour in proportion to its slope"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Quinn), "quinn", true, {kNone, kNone}, 0,
     "Quinn et al. (1991): slopes weighted by the contour length they drain through"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Freeman), "freeman", true, {kNone, kNone}, 0,
     "Freeman (1991): slopes to the power 1.1"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Gamma), "gamma", true,
     {stkOptionId::GammaExponent, stkOptionId::GammaThreshold}, 2,
     "Gamma (2000): steeper than a threshold, to the steepest neighbours alone; below it, shared by slope"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Rho8), "rho8", false, {kNone, kNone}, 0,
     "another name for fairfield"},
    {stkModelKind::Spreading, int(stkSpreadingModel::Conefall), "conefall", false, {kNone, kNone}, 0,
     "every neighbour the same weight, whatever the terrain"},
    {stkModelKind::Friction, int(stkFrictionModel::ReachAngle), "reach-angle", true, {stkOptionId::ReachAngle, kNone},
     1,
     "a constant reach angle"},
    {stkModelKind::Friction, int(stkFrictionModel::VariableReachAngle), "variable-reach-angle", true,
     {stkOptionId::ReachAnglesPath, kNone}, 1,
     "reach angles read cell by cell from a raster"},
    {stkModelKind::Friction, int(stkFrictionModel::Perla), "perla", true,
     {stkOptionId::PerlaMu, stkOptionId::PerlaMd}, 2,
     "Perla et al. (1980): a friction coefficient and a mass-to-drag ratio"},
    {stkModelKind::Persistence, int(stkPersistenceModel::Weights), "weights", true,
     {stkOptionId::WeightsOption, kNone}, 1,
     "fixed weights by the change of direction"},
    {stkModelKind::Persistence, int(stkPersistenceModel::Memory), "memory", true,
     {stkOptionId::MemoryLength, stkOptionId::MemoryOpening}, 2,
     "a cone around the mean downhill direction of the recent path"},
    STK_CATALOGUE_EXTRA_MODELS
};

// GetModelKind uses the enum value as an index, so the rows must stand in the order of
// stkModelKind. In kModels, by contrast, the order only matters among the rows of one kind.
// wxTRANSLATE merely marks a text for the translation catalogues; the table keeps the untranslated
// text, which has to be translated where a message is made.
const stkModelKindInfo kKinds[] = {
    {stkModelKind::Spreading, "/Spreading/algorithm", "spreading-algo", "Spreading algorithm: ",
     wxTRANSLATE("spreading algorithm"), wxTRANSLATE("Spreading algorithm undefined."),
     wxTRANSLATE("Unknown spreading algorithm : %s"), wxTRANSLATE("Wrong spreading algorithm."),
     wxTRANSLATE("Wrong spreading option."), {kNone}, 0, "Spreading algorithms"},
    {stkModelKind::Friction, "/Friction/algorithm", "friction-algo", "Friction algorithm: ",
     wxTRANSLATE("friction algorithm"), wxTRANSLATE("Friction algorithm undefined."),
     wxTRANSLATE("Unknown friction algorithm : %s"), wxTRANSLATE("Wrong friction algorithm."),
     wxTRANSLATE("Wrong friction option."), {stkOptionId::MaxVelocity}, 1, "Friction models"},
    {stkModelKind::Persistence, "/Persistence/algorithm", "persistence-algo", "Persistence algorithm: ",
     wxTRANSLATE("persistence algorithm"), wxTRANSLATE("Persistence algorithm undefined."),
     wxTRANSLATE("Unknown persistence algorithm : %s"), wxTRANSLATE("Wrong persistence algorithm."),
     wxTRANSLATE("Wrong persistence option."), {kNone}, 0, "Persistence models"},
};

}  // namespace

// Each end is tested on its own, with or without equality according to its included flag. For the
// reach angle, open at 0 and at 90, 0 and 90 are refused and 89.9 is accepted.
bool stkRange::Contains(double value) const {
    // Keeps the infinities out even if a row were to mark an infinite end as included, where the
    // comparison alone would accept them. NaN would fail the comparisons below anyway.
    if (!std::isfinite(value)) return false;
    const bool aboveLow = low.included ? value >= low.value : value > low.value;
    const bool belowHigh = high.included ? value <= high.value : value < high.value;
    return aboveLow && belowHigh;
}

// Calls whichever numeric accessor the row provides; an int converts to double without loss. An
// option of words or a path has neither and yields 0.0, which is not a value of that option, so
// look at its kind before using the result.
double stkModelOption::GetNumber(const stkParameters& parameters) const {
    // The accessors take a non-const parameter set because their result can also be assigned to.
    // The cast holds only as long as they do nothing but return a reference: one that wrote to the
    // set would modify an object the caller passed as const.
    stkParameters& fields = const_cast<stkParameters&>(parameters);  // read only
    if (number) return number(fields);
    if (wholeNumber) return wholeNumber(fields);
    return 0.0;
}

// The result refers to the field itself, not to a copy: it follows later changes of the field and
// must not be used after the parameter set is gone. An option without a text accessor gives an
// empty string.
const wxString& stkModelOption::GetText(const stkParameters& parameters) const {
    // Static, because the function returns a reference that has to stay valid after the call.
    static const wxString none;
    return text ? text(const_cast<stkParameters&>(parameters)) : none;  // read only
}

// The enum value is the index, without a search or a range check. A new kind needs its row in
// kKinds at the matching position.
const stkModelKindInfo& GetModelKind(stkModelKind kind) {
    return kKinds[static_cast<int>(kind)];
}

// The order counts for callers that stop at the first hit: FindRefusedOption reports a refused
// spreading option before a friction or persistence one.
const std::vector<stkModelKind>& GetModelKinds() {
    static const std::vector<stkModelKind> kinds = {stkModelKind::Spreading, stkModelKind::Friction,
                                                    stkModelKind::Persistence};
    return kinds;
}

const std::vector<const stkModelInfo*>& GetModels(stkModelKind kind) {
    // Built once, at the first call; C++ guarantees that the initialisation of a local static runs
    // once even when several threads arrive together. The lists are not changed afterwards, so the
    // returned references and the row pointers stay valid.
    static const std::vector<std::vector<const stkModelInfo*>> models = []() {
        // One list for each stkModelKind, indexed by its value; a further kind needs a larger
        // count here.
        std::vector<std::vector<const stkModelInfo*>> lists(3);
        // Appending keeps the table's order within a kind, which is what puts rho8 and conefall
        // after the listed spreading models. Rows added by a test build come after those.
        for (const stkModelInfo& model : kModels) lists[static_cast<int>(model.kind)].push_back(&model);
        return lists;
    }();
    return models[static_cast<int>(kind)];
}

// The search stays within one kind, so a word only has to be unique there; if two rows of a kind
// shared a word, the first would win. "Perla" and "PERLA" both find the perla row. The result is
// null for an unknown word and must be tested before use, as GetOptionsInUse does.
const stkModelInfo* FindModelInfo(stkModelKind kind, const wxString& word) {
    for (const stkModelInfo* model : GetModels(kind)) {
        if (word.IsSameAs(model->word, false)) return model;
    }
    return nullptr;
}

// The enum values of the kinds overlap: Holmgren, ReachAngle and Weights are all 0. The number
// means something only together with its own kind.
const stkModelInfo& GetModelInfo(stkModelKind kind, int model) {
    for (const stkModelInfo* info : GetModels(kind)) {
        if (info->model == model) return *info;
    }
    // A value without a row gives the first model of the kind, for spreading holmgren, so that the
    // reference always points to a row. A caller that has to notice this can compare the model
    // field of the result with the value it passed.
    return *GetModels(kind).front();
}

const stkModelOption& GetOption(stkOptionId id) {
    // The table is in the order of stkOptionId; an option a test build adds follows it.
    for (const stkModelOption& option : kOptions) {
        // Compares ids instead of indexing, so the result does not depend on the position of the
        // row.
        if (option.id == id) return option;
    }
    // Reached only for an id that has no row; the caller then gets the row of Holmgren's exponent,
    // as a reference cannot be null.
    return kOptions[0];
}

// The pointers lead to the same rows that GetOption returns, so an option can be recognised by its
// address as well as by its id. The list is made at the first call and then shared.
const std::vector<const stkModelOption*>& GetOptions() {
    static const std::vector<const stkModelOption*> options = []() {
        std::vector<const stkModelOption*> list;
        for (const stkModelOption& option : kOptions) list.push_back(&option);
        return list;
    }();
    return options;
}

const wxString& GetAlgorithm(const stkParameters& parameters, stkModelKind kind) {
    // The cast also selects the overload: with a non-const argument the call goes to the function
    // below. Without it this function would call itself without end.
    return GetAlgorithm(const_cast<stkParameters&>(parameters), kind);  // read only
}

// The reference is to the field itself, so assigning to it changes the parameter set at once. The
// word is stored as given, without a check that it names a model.
wxString& GetAlgorithm(stkParameters& parameters, stkModelKind kind) {
    switch (kind) {
        case stkModelKind::Friction:
            return parameters.frictionParameters.algorithm;
        case stkModelKind::Persistence:
            return parameters.persistenceParameters.algorithm;
        case stkModelKind::Spreading:
        // Shares the spreading case so that every path returns a field. A kind added without a
        // case of its own would read and write the spreading word.
        default:
            return parameters.spreadingParameters.algorithm;
    }
}

// For the friction word "perla" the list is the velocity limit, mu, then the mass-to-drag ratio;
// for the spreading word "d8" it is empty. The vector is the caller's, but its pointers lead to
// the catalogue's rows.
std::vector<const stkModelOption*> GetOptionsInUse(const stkParameters& parameters, stkModelKind kind) {
    std::vector<const stkModelOption*> options;
    const stkModelInfo* model = FindModelInfo(kind, GetAlgorithm(parameters, kind));
    // An unknown word leaves out the common options too. An empty list can therefore mean a model
    // without options or no model at all; FindModelInfo tells the two apart.
    if (!model) return options;
    const stkModelKindInfo& info = GetModelKind(kind);
    // The common options go first because the parameter file has them between the algorithm's key
    // and the model's own options.
    for (size_t i = 0; i < info.commonOptionsNb; ++i) options.push_back(&GetOption(info.commonOptions[i]));
    for (size_t i = 0; i < model->optionsNb; ++i) options.push_back(&GetOption(model->options[i]));
    return options;
}
