/*
 * Checks how words map to model enum values for spreading, friction, persistence and persistence
 * weights. One table-driven helper runs the words FindModel must accept, a second test runs words
 * it must refuse, and the last two tests pin the exact text of the word lists. The enum type
 * selects the vocabulary, through the variable passed to FindModel or the template argument of the
 * list functions.
 */
#include <gtest/gtest.h>

#include "params/stkModelNames.h"

namespace {

template <typename Model>
struct WordCase {
    const char* word;
    Model model;
};

// Takes the table as a reference to an array, so N is deduced and a new row needs no count. A
// table needs at least two rows, since the first row already reads cases[1].
template <typename Model, size_t N>
void ExpectWordsFound(const WordCase<Model> (&cases)[N]) {
    for (const WordCase<Model>& c : cases) {
        SCOPED_TRACE(c.word);
        // Start from a model that differs from the expected one, so a found word visibly sets it.
        Model model = c.model == cases[0].model ? cases[1].model : cases[0].model;
        // A word not found ends only this helper, skipping the rest of its table; the calling test
        // goes on with the next table.
        ASSERT_TRUE(FindModel(wxString(c.word), model));
        EXPECT_EQ(model, c.model);
    }
}

}  // namespace

TEST(ModelNames, EveryWordNamesItsModelInAnyCase) {
    const WordCase<stkSpreadingModel> spreading[] = {
        {"holmgren", stkSpreadingModel::Holmgren}, {"HOLMGREN", stkSpreadingModel::Holmgren},
        {"d8", stkSpreadingModel::D8},             {"DInf", stkSpreadingModel::Dinf},
        {"fairfield", stkSpreadingModel::Fairfield}, {"Rho8", stkSpreadingModel::Rho8},
        {"quinn", stkSpreadingModel::Quinn},       {"freeman", stkSpreadingModel::Freeman},
        {"gamma", stkSpreadingModel::Gamma},       {"Conefall", stkSpreadingModel::Conefall},
    };
    const WordCase<stkFrictionModel> friction[] = {
        {"reach-angle", stkFrictionModel::ReachAngle},
        {"Variable-Reach-Angle", stkFrictionModel::VariableReachAngle},
        {"PERLA", stkFrictionModel::Perla},
    };
    const WordCase<stkPersistenceModel> persistence[] = {
        {"weights", stkPersistenceModel::Weights},
        {"Memory", stkPersistenceModel::Memory},
    };
    // "NULL" is an ordinary word here, a string that names the Null option, not a null pointer.
    const WordCase<stkPersistenceWeightsOption> weights[] = {
        {"default", stkPersistenceWeightsOption::Default},
        {"Gamma", stkPersistenceWeightsOption::Gamma},
        {"cosine", stkPersistenceWeightsOption::Cosine},
        {"NULL", stkPersistenceWeightsOption::Null},
    };
    ExpectWordsFound(spreading);
    ExpectWordsFound(friction);
    ExpectWordsFound(persistence);
    ExpectWordsFound(weights);
}

TEST(ModelNames, OtherWordsNameNoModelAndLeaveItAsItWas) {
    // Near misses: a prefix, a word of another kind, spaces, the empty word.
    for (const char* word : {"", "holm", "holmgren ", " d8", "reach angle", "perla2", "weights", "memory"}) {
        SCOPED_TRACE(word);
        // Set afresh for each word, so a value written by one failed lookup can't affect the check
        // of the next.
        stkSpreadingModel spreading = stkSpreadingModel::Quinn;
        EXPECT_FALSE(FindModel(wxString(word), spreading));
        EXPECT_EQ(spreading, stkSpreadingModel::Quinn);
    }
    for (const char* word : {"", "reach", "variable", "weights", "perla "}) {
        SCOPED_TRACE(word);
        stkFrictionModel friction = stkFrictionModel::Perla;
        EXPECT_FALSE(FindModel(wxString(word), friction));
        EXPECT_EQ(friction, stkFrictionModel::Perla);
    }
    // "perla" is a friction word and so names no persistence model, just as "holmgren" names no
    // weights option below.
    for (const char* word : {"", "weight", "perla"}) {
        SCOPED_TRACE(word);
        stkPersistenceModel persistence = stkPersistenceModel::Memory;
        EXPECT_FALSE(FindModel(wxString(word), persistence));
        EXPECT_EQ(persistence, stkPersistenceModel::Memory);
    }
    for (const char* word : {"", "cos", "holmgren", "none"}) {
        SCOPED_TRACE(word);
        stkPersistenceWeightsOption option = stkPersistenceWeightsOption::Cosine;
        EXPECT_FALSE(FindModel(wxString(word), option));
        EXPECT_EQ(option, stkPersistenceWeightsOption::Cosine);
    }
}

TEST(ModelNames, UsageListsTheAdvertisedWordsInItsOrder) {
    // Rho8 (another word for fairfield) and conefall are accepted but not advertised.
    EXPECT_EQ(ListModelWords<stkSpreadingModel>(), "holmgren, d8, dinf, fairfield, quinn, freeman, gamma");
    EXPECT_EQ(ListModelWords<stkFrictionModel>(), "reach-angle, variable-reach-angle, perla");
    EXPECT_EQ(ListModelWords<stkPersistenceModel>(), "weights, memory");
    EXPECT_EQ(ListModelWords<stkPersistenceWeightsOption>(), "default, gamma, cosine, null");
}

// The accepted list keeps the advertised order, appends the words that usage leaves out, and puts
// "or" instead of a comma before the last word. Two words therefore give no comma at all: "weights
// or memory".
TEST(ModelNames, AcceptedWordsListEveryWordTheEngineTakes) {
    EXPECT_EQ(ListAcceptedModelWords<stkSpreadingModel>(),
              "holmgren, d8, dinf, fairfield, quinn, freeman, gamma, rho8 or conefall");
    EXPECT_EQ(ListAcceptedModelWords<stkFrictionModel>(), "reach-angle, variable-reach-angle or perla");
    EXPECT_EQ(ListAcceptedModelWords<stkPersistenceModel>(), "weights or memory");
    EXPECT_EQ(ListAcceptedModelWords<stkPersistenceWeightsOption>(), "default, gamma, cosine or null");
}
