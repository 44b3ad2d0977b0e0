/*
 * Translates between words and enum values and joins the words into lists for messages. The
 * templates get their entries from Words<Model>(), which fills one list for each enum type from
 * the catalogue on first use and keeps it, while the functions that take a stkModelKind build a
 * new list at each call. The template bodies are visible only here, so the explicit instantiations
 * at the end are what other files link against.
 */
#include "params/stkModelNames.h"

#include <vector>

#include "params/stkModelCatalogue.h"

namespace {

// A word and the value of its model, taken from the catalogue (the weights options are the words
// of the weights model's option, in the order of their enum).
struct ModelWord {
    int model;
    // Points to the catalogue's constant text and is not owned, so entries can be copied freely.
    const char* word;
    bool listed;
};

// Keeps the order of GetModels, on which the order of the joined lists rests.
std::vector<ModelWord> WordsOfKind(stkModelKind kind) {
    std::vector<ModelWord> words;
    for (const stkModelInfo* model : GetModels(kind)) words.push_back({model->model, model->word, model->listed});
    return words;
}

// Declared without a body on purpose of use: only the specialisations below supply a list, and a
// type without one does not link.
template <typename Model>
const std::vector<ModelWord>& Words();
template <>
const std::vector<ModelWord>& Words<stkSpreadingModel>() {
    static const std::vector<ModelWord> words = WordsOfKind(stkModelKind::Spreading);
    return words;
}
template <>
const std::vector<ModelWord>& Words<stkFrictionModel>() {
    static const std::vector<ModelWord> words = WordsOfKind(stkModelKind::Friction);
    return words;
}
template <>
const std::vector<ModelWord>& Words<stkPersistenceModel>() {
    static const std::vector<ModelWord> words = WordsOfKind(stkModelKind::Persistence);
    return words;
}
// The weights options are not models and have no rows in kModels. The index of each word becomes
// its enum value, and all are marked as listed, so both kinds of list contain the same words.
template <>
const std::vector<ModelWord>& Words<stkPersistenceWeightsOption>() {
    static const std::vector<ModelWord> words = []() {
        std::vector<ModelWord> list;
        const stkModelOption& option = GetOption(stkOptionId::WeightsOption);
        for (size_t i = 0; i < option.wordsNb; ++i) list.push_back({static_cast<int>(i), option.words[i], true});
        return list;
    }();
    return words;
}

}  // namespace

// Assigns to model only on a match, so a caller can preset a default and keep it when the result
// is false.
template <typename Model>
bool FindModel(const wxString& word, Model& model) {
    for (const ModelWord& entry : Words<Model>()) {
        if (word.IsSameAs(entry.word, false)) {
            model = static_cast<Model>(entry.model);
            return true;
        }
    }
    return false;
}

// Gives the catalogue's spelling, whatever was typed: "HOLMGREN" is found as Holmgren and comes
// back as "holmgren". A value without an entry gives an empty string.
template <typename Model>
wxString GetModelWord(Model model) {
    for (const ModelWord& entry : Words<Model>()) {
        if (entry.model == static_cast<int>(model)) return entry.word;
    }
    return wxEmptyString;
}

namespace {

wxString JoinListed(const std::vector<ModelWord>& words) {
    wxString text;
    for (const ModelWord& entry : words) {
        if (!entry.listed) continue;
        // Tests the text and not a loop index, since skipped entries must not leave a separator
        // behind.
        if (!text.empty()) text += ", ";
        text += entry.word;
    }
    return text;
}

wxString JoinAccepted(const std::vector<ModelWord>& entries) {
    // The words are collected first because the last one must be known before the separators can
    // be chosen.
    std::vector<const char*> words;
    for (bool listed : {true, false}) {
        for (const ModelWord& entry : entries) {
            if (entry.listed == listed) words.push_back(entry.word);
        }
    }
    wxString text;
    for (size_t i = 0; i < words.size(); ++i) {
        // The weights options become "default, gamma, cosine or null"; a single word gets no
        // separator.
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

}  // namespace

template <typename Model>
wxString ListModelWords() {
    return JoinListed(Words<Model>());
}

template <typename Model>
wxString ListAcceptedModelWords() {
    return JoinAccepted(Words<Model>());
}

wxString ListModelWords(stkModelKind kind) {
    return JoinListed(WordsOfKind(kind));
}

wxString ListAcceptedModelWords(stkModelKind kind) {
    return JoinAccepted(WordsOfKind(kind));
}

// A new enum type needs its Words specialisation above and its own lines here for each function
// that other files use.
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
