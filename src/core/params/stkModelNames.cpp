#include "params/stkModelNames.h"

#include <vector>

namespace {

template <typename Model>
struct ModelWord {
    Model model;
    const char* word;
    bool listed;  // named in the command line's usage
};

// The one list of each kind, in the order of the usage text.
const ModelWord<stkSpreadingModel> kSpreadingWords[] = {
    {stkSpreadingModel::Holmgren, "holmgren", true},   {stkSpreadingModel::D8, "d8", true},
    {stkSpreadingModel::Dinf, "dinf", true},           {stkSpreadingModel::Fairfield, "fairfield", true},
    {stkSpreadingModel::Quinn, "quinn", true},         {stkSpreadingModel::Freeman, "freeman", true},
    {stkSpreadingModel::Gamma, "gamma", true},         {stkSpreadingModel::Rho8, "rho8", false},
    {stkSpreadingModel::Conefall, "conefall", false},
};

const ModelWord<stkFrictionModel> kFrictionWords[] = {
    {stkFrictionModel::ReachAngle, "reach-angle", true},
    {stkFrictionModel::VariableReachAngle, "variable-reach-angle", true},
    {stkFrictionModel::Perla, "perla", true},
};

const ModelWord<stkPersistenceModel> kPersistenceWords[] = {
    {stkPersistenceModel::Weights, "weights", true},
    {stkPersistenceModel::Memory, "memory", true},
};

const ModelWord<stkPersistenceWeightsOption> kWeightsWords[] = {
    {stkPersistenceWeightsOption::Default, "default", true},
    {stkPersistenceWeightsOption::Gamma, "gamma", true},
    {stkPersistenceWeightsOption::Cosine, "cosine", true},
    {stkPersistenceWeightsOption::Null, "null", true},
};

template <typename Model>
struct Words;
template <>
struct Words<stkSpreadingModel> {
    static constexpr const auto& list = kSpreadingWords;
};
template <>
struct Words<stkFrictionModel> {
    static constexpr const auto& list = kFrictionWords;
};
template <>
struct Words<stkPersistenceModel> {
    static constexpr const auto& list = kPersistenceWords;
};
template <>
struct Words<stkPersistenceWeightsOption> {
    static constexpr const auto& list = kWeightsWords;
};

}  // namespace

template <typename Model>
bool FindModel(const wxString& word, Model& model) {
    for (const ModelWord<Model>& entry : Words<Model>::list) {
        if (word.IsSameAs(entry.word, false)) {
            model = entry.model;
            return true;
        }
    }
    return false;
}

template <typename Model>
wxString GetModelWord(Model model) {
    for (const ModelWord<Model>& entry : Words<Model>::list) {
        if (entry.model == model) return entry.word;
    }
    return wxEmptyString;
}

template <typename Model>
wxString ListModelWords() {
    wxString text;
    for (const ModelWord<Model>& entry : Words<Model>::list) {
        if (!entry.listed) continue;
        if (!text.empty()) text += ", ";
        text += entry.word;
    }
    return text;
}

template <typename Model>
wxString ListAcceptedModelWords() {
    std::vector<const char*> words;
    for (bool listed : {true, false}) {
        for (const ModelWord<Model>& entry : Words<Model>::list) {
            if (entry.listed == listed) words.push_back(entry.word);
        }
    }
    wxString text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

template bool FindModel(const wxString&, stkSpreadingModel&);
template bool FindModel(const wxString&, stkFrictionModel&);
template bool FindModel(const wxString&, stkPersistenceModel&);
template bool FindModel(const wxString&, stkPersistenceWeightsOption&);
template wxString ListAcceptedModelWords<stkSpreadingModel>();
template wxString ListAcceptedModelWords<stkFrictionModel>();
template wxString ListAcceptedModelWords<stkPersistenceModel>();
template wxString ListAcceptedModelWords<stkPersistenceWeightsOption>();
template wxString ListModelWords<stkSpreadingModel>();
template wxString ListModelWords<stkFrictionModel>();
template wxString ListModelWords<stkPersistenceModel>();
template wxString ListModelWords<stkPersistenceWeightsOption>();
template wxString GetModelWord(stkSpreadingModel);
template wxString GetModelWord(stkFrictionModel);
template wxString GetModelWord(stkPersistenceModel);
template wxString GetModelWord(stkPersistenceWeightsOption);
