#ifndef STK_MODEL_NAMES_H
#define STK_MODEL_NAMES_H

#include <wx/string.h>

enum class stkModelKind;

// The models a run can choose and the words that name them in the parameter file, on the command
// line and in the parameter checks. Words are compared without regard to letter case; the
// parameter set keeps the word as it was given.

// "holmgren", "d8", "dinf", "fairfield", "quinn", "freeman", "gamma", "rho8" (another word for
// fairfield) and "conefall".
enum class stkSpreadingModel { Holmgren, D8, Dinf, Fairfield, Quinn, Freeman, Gamma, Rho8, Conefall };
// "reach-angle", "variable-reach-angle", "perla".
enum class stkFrictionModel { ReachAngle, VariableReachAngle, Perla };
// "weights", "memory".
enum class stkPersistenceModel { Weights, Memory };
// The weight sets of the weights persistence model: "default", "gamma", "cosine", "null".
enum class stkPersistenceWeightsOption { Default, Gamma, Cosine, Null };

// The model that a word names; false, with model unchanged, when the word names none. Defined for
// the four types above.
template <typename Model>
bool FindModel(const wxString& word, Model& model);

// The word that names a model in the parameter file. Defined for the four types above.
template <typename Model>
wxString GetModelWord(Model model);

// The words the command line's usage lists, in its order, separated by ", " ("holmgren, d8, ...").
// Rho8 and conefall are accepted but not listed. Defined for the four types above.
template <typename Model>
wxString ListModelWords();

// Every word the engine accepts, the usage's ones first, separated by ", " and the last by " or "
// ("holmgren, d8, ..., rho8 or conefall"). Defined for the four types above.
template <typename Model>
wxString ListAcceptedModelWords();

// The same two lists for the models of a kind (stkModelCatalogue.h).
wxString ListModelWords(stkModelKind kind);
wxString ListAcceptedModelWords(stkModelKind kind);

#endif
