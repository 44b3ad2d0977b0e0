#ifndef STK_MODEL_CATALOGUE_H
#define STK_MODEL_CATALOGUE_H

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "params/stkModelNames.h"

class stkParameters;

// The one description of the models a run can choose: per kind (spreading, friction,
// persistence), its models with the words that name them and their options, each with its key in
// the parameter file, its command-line option, the name messages give it, its unit, its range and
// its default. The parameter checks, the parameter file, the factory, the command line (options,
// --help, required values) and the models' setters read it; none of them restates a bound or a
// key. Constant data: any thread.

enum class stkModelKind { Spreading, Friction, Persistence };

enum class stkOptionKind {
    Number,       // a double, written "%g"-like
    WholeNumber,  // an int, written in decimal
    Word,         // one of a list of words (any letter case)
    Path,         // a file
};

// Every option, in the order of the command line's usage.
enum class stkOptionId {
    HolmgrenExponent,
    HolmgrenDh,
    GammaExponent,
    GammaThreshold,
    ReachAngle,
    ReachAnglesPath,
    PerlaMu,
    PerlaMd,
    MaxVelocity,
    WeightsOption,
    MemoryLength,
    MemoryOpening,
};

// One end of a range; an infinite value is no bound. included: the value itself is accepted.
struct stkBound {
    double value;
    bool included;
};

struct stkRange {
    stkBound low;
    stkBound high;
    // False for a value outside, NaN and the infinities included.
    bool Contains(double value) const;
};

struct stkModelOption {
    stkOptionId id;
    stkOptionKind kind;
    const char* fileKey;          // "/Spreading/x" (Holmgren's and Gamma's exponents share it)
    const char* commandLineName;  // "holmgren-x"
    const char* commandLineText;  // "Spreading - Holmgren's exponent"; the range follows in the usage
    const char* helpText;         // what it is, in --help under its model: "the slopes' exponent"
    const char* label;            // "Holmgren's exponent": how messages name it (translated)
    const char* unit;             // "", "m", "degrees", "m/s" or "cells"
    stkRange range;               // Number and WholeNumber
    const char* const* words;     // Word: the accepted words, in the usage's order
    size_t wordsNb;
    bool required;                // the command line asks for it with its model (no default)
    double defaultNumber;         // otherwise the command line's default (Number, WholeNumber)
    const char* defaultWord;      // ... (Word)
    // 0 in a parameter set means none (the velocity limit); a value given explicitly (the
    // command line's option, the window's checked field) must lie in the range.
    bool zeroMeansNone;
    // The model's own texts for a value below or above its range (logged by its setter); null
    // where the model has none and the generated refusal (stkOptionChecks.h) is logged.
    const char* belowRefusal;
    const char* aboveRefusal;
    // The field of the parameter set that holds the option: the one of its kind is set.
    double& (*number)(stkParameters& parameters);
    int& (*wholeNumber)(stkParameters& parameters);
    wxString& (*text)(stkParameters& parameters);

    // The option's value in the parameter set, as a number (Number, WholeNumber).
    double GetNumber(const stkParameters& parameters) const;
    // Its value as the parameter set's text (Word, Path).
    const wxString& GetText(const stkParameters& parameters) const;
};

struct stkModelInfo {
    stkModelKind kind;
    int model;         // the value of the kind's enum (stkSpreadingModel, ...)
    const char* word;  // "holmgren"
    bool listed;       // named in the command line's usage (rho8 and conefall are not)
    // Its options, in the order of the parameter file and of the command line.
    stkOptionId options[2];
    size_t optionsNb;
    const char* helpText;  // what it does, in --help: "everything to the steepest neighbour"
};

struct stkModelKindInfo {
    stkModelKind kind;
    const char* algorithmKey;       // "/Spreading/algorithm"
    const char* commandLineName;    // "spreading-algo"
    const char* commandLineText;    // "Spreading algorithm: " (the usage's words follow)
    const char* noun;               // "spreading algorithm"
    const char* undefinedRefusal;   // "Spreading algorithm undefined."
    const char* unknownRefusal;     // "Unknown spreading algorithm : %s"
    const char* wrongModelRefusal;  // the factory's "Wrong spreading algorithm."
    const char* wrongOptionRefusal; // the factory's "Wrong spreading option."
    // Options of every model of the kind (the velocity limit): in the parameter file after the
    // algorithm's key and before the model's own, on the command line after the models' options.
    stkOptionId commonOptions[1];
    size_t commonOptionsNb;
    const char* helpHeading;  // "Spreading algorithms": its models' section of --help
};

const stkModelKindInfo& GetModelKind(stkModelKind kind);
// Spreading, friction, persistence.
const std::vector<stkModelKind>& GetModelKinds();
// The models of a kind in the order of the usage, the unlisted ones last.
const std::vector<const stkModelInfo*>& GetModels(stkModelKind kind);
// The model a word names (any letter case); null when it names none.
const stkModelInfo* FindModelInfo(stkModelKind kind, const wxString& word);
const stkModelInfo& GetModelInfo(stkModelKind kind, int model);
const stkModelOption& GetOption(stkOptionId id);
// Every option, in the order of stkOptionId.
const std::vector<const stkModelOption*>& GetOptions();
// The common options of the kind, then the options of the model the parameter set names (none
// when the word names no model): the options the parameter set uses, in the parameter file's order.
std::vector<const stkModelOption*> GetOptionsInUse(const stkParameters& parameters, stkModelKind kind);
// The algorithm word of a kind in the parameter set ("holmgren").
const wxString& GetAlgorithm(const stkParameters& parameters, stkModelKind kind);
wxString& GetAlgorithm(stkParameters& parameters, stkModelKind kind);

#endif
