// The catalogue of the models: every model's words and every option's key, command-line option,
// range and default, pinned row by row, and the rules that hold between the rows.

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/stkModelCatalogue.h"
#include "params/stkParameters.h"

namespace {

// Marks an end without a limit. Such an end is given as not included, so Perla's mu takes 1e300
// but not infinity itself.
const double kInf = std::numeric_limits<double>::infinity();

// One expected catalogue row, compared field by field with the option of the same id. Each end of
// the range has its own flag for whether the end itself is allowed: the memory opening, 90
// included to 315 excluded, takes 90 and refuses 315. The words of the weights option and the
// meaning of zero for the velocity limit have no column and are checked after the rows.
struct OptionRow {
    stkOptionId id;
    stkOptionKind kind;
    const char* fileKey;
    const char* commandLineName;
    const char* label;
    const char* unit;
    double low;
    bool lowIncluded;
    double high;
    bool highIncluded;
    bool required;
    // For a required option this need not lie in the range: the memory length has 0 here against a
    // range from 2 to 1000.
    double defaultNumber;
};

// As the models enforce them.
const OptionRow kRows[] = {
    {stkOptionId::HolmgrenExponent, stkOptionKind::Number, "/Spreading/x", "holmgren-x", "Holmgren's exponent", "", 1,
     true, 100, true, true, 0},
    {stkOptionId::HolmgrenDh, stkOptionKind::Number, "/Spreading/dh", "holmgren-dh", "Holmgren's dh", "m", 0, true, 100,
     true, false, 0},
    {stkOptionId::GammaExponent, stkOptionKind::Number, "/Spreading/x", "gamma-x", "Gamma's exponent", "", 1, true, 100,
     true, true, 0},
    {stkOptionId::GammaThreshold, stkOptionKind::Number, "/Spreading/threshold", "gamma-threshold",
     "Gamma's threshold", "degrees", 0, true, 90, true, false, 0},
    {stkOptionId::ReachAngle, stkOptionKind::Number, "/Friction/angle", "reach-angle", "The reach angle", "degrees", 0,
     false, 90, false, true, 0},
    {stkOptionId::ReachAnglesPath, stkOptionKind::Path, "/Friction/path", "reach-angles",
     "The variable reach angle file", "", -kInf, false, kInf, false, true, 0},
    {stkOptionId::PerlaMu, stkOptionKind::Number, "/Friction/mu", "perla-mu", "Perla's mu", "", 0, false, kInf, false,
     true, 0},
    {stkOptionId::PerlaMd, stkOptionKind::Number, "/Friction/md", "perla-md", "Perla's mass to drag ratio", "m", 0,
     false, kInf, false, true, 0},
    {stkOptionId::MaxVelocity, stkOptionKind::Number, "/Friction/limit", "max-velocity", "The velocity limit", "m/s",
     0, false, kInf, false, false, 0},
    {stkOptionId::WeightsOption, stkOptionKind::Word, "/Persistence/option", "weights", "The weights option", "",
     -kInf, false, kInf, false, false, 0},
    {stkOptionId::MemoryLength, stkOptionKind::WholeNumber, "/Persistence/length", "memory-length",
     "The memory length", "cells", 2, true, 1000, true, true, 0},
    {stkOptionId::MemoryOpening, stkOptionKind::Number, "/Persistence/opening", "memory-opening",
     "The memory opening", "degrees", 90, true, 315, false, true, 0},
};

// Writes the models of one kind as a single string, so that one comparison pins their order, their
// options' order and which of them are listed. Options stand in brackets after their model, parted
// by commas: perla gives "perla(perla-mu,perla-md)", and rho8, unlisted and without options, gives
// "rho8*".
std::string Words(stkModelKind kind) {
    std::string text;
    for (const stkModelInfo* model : GetModels(kind)) {
        text += std::string(text.empty() ? "" : " ") + model->word + (model->listed ? "" : "*");
        for (size_t i = 0; i < model->optionsNb; ++i) text += std::string(i ? "," : "(") + GetOption(model->options[i]).commandLineName;
        // The bracket was opened by the first option, so a model without options must not get a
        // closing one.
        if (model->optionsNb) text += ")";
    }
    return text;
}

}  // namespace

// Rows are looked up by id, so their order is free. Because the sizes must agree, an option added
// to the catalogue fails here until the table has a row for it.
TEST(ModelCatalogue, EveryOptionAsTheModelsEnforceIt) {
    ASSERT_EQ(GetOptions().size(), sizeof(kRows) / sizeof(kRows[0]));
    for (const OptionRow& row : kRows) {
        const stkModelOption& option = GetOption(row.id);
        SCOPED_TRACE(option.commandLineName);
        // Confirms that the lookup returned the option asked for before its other fields are
        // compared.
        EXPECT_EQ(option.id, row.id);
        EXPECT_EQ(option.kind, row.kind);
        EXPECT_STREQ(option.fileKey, row.fileKey);
        EXPECT_STREQ(option.commandLineName, row.commandLineName);
        EXPECT_STREQ(option.label, row.label);
        EXPECT_STREQ(option.unit, row.unit);
        // Exact comparison also works for the open ends, since two infinities of the same sign are
        // equal.
        EXPECT_EQ(option.range.low.value, row.low);
        EXPECT_EQ(option.range.low.included, row.lowIncluded);
        EXPECT_EQ(option.range.high.value, row.high);
        EXPECT_EQ(option.range.high.included, row.highIncluded);
        EXPECT_EQ(option.required, row.required);
        EXPECT_EQ(option.defaultNumber, row.defaultNumber);
    }
    const stkModelOption& weights = GetOption(stkOptionId::WeightsOption);
    // Stops on any other count, because the lines below index four words.
    ASSERT_EQ(weights.wordsNb, 4u);
    EXPECT_STREQ(weights.words[0], "default");
    EXPECT_STREQ(weights.words[1], "gamma");
    EXPECT_STREQ(weights.words[2], "cosine");
    EXPECT_STREQ(weights.words[3], "null");
    EXPECT_STREQ(weights.defaultWord, "default");
    // The velocity limit excludes 0 from its range, so its default of 0 is valid only through this
    // flag.
    EXPECT_TRUE(GetOption(stkOptionId::MaxVelocity).zeroMeansNone);
}

TEST(ModelCatalogue, EveryModelWithItsOptionsInTheUsageOrder) {
    // "*": accepted, but not named in the usage.
    EXPECT_EQ(Words(stkModelKind::Spreading),
              "holmgren(holmgren-x,holmgren-dh) d8 dinf fairfield quinn freeman gamma(gamma-x,gamma-threshold) rho8* "
              "conefall*");
    EXPECT_EQ(Words(stkModelKind::Friction), "reach-angle(reach-angle) variable-reach-angle(reach-angles) "
                                             "perla(perla-mu,perla-md)");
    EXPECT_EQ(Words(stkModelKind::Persistence), "weights(weights) memory(memory-length,memory-opening)");

    struct KindRow {
        stkModelKind kind;
        const char* key;
        const char* commandLineName;
        std::string common;
    };
    const KindRow kinds[] = {
        {stkModelKind::Spreading, "/Spreading/algorithm", "spreading-algo", ""},
        {stkModelKind::Friction, "/Friction/algorithm", "friction-algo", "max-velocity"},
        {stkModelKind::Persistence, "/Persistence/algorithm", "persistence-algo", ""},
    };
    for (const KindRow& row : kinds) {
        const stkModelKindInfo& kind = GetModelKind(row.kind);
        SCOPED_TRACE(kind.commandLineName);
        EXPECT_EQ(kind.kind, row.kind);
        EXPECT_STREQ(kind.algorithmKey, row.key);
        EXPECT_STREQ(kind.commandLineName, row.commandLineName);
        std::string common;
        // Names are joined without a separator, which stays readable while a kind has one common
        // option at most: friction has max-velocity, the other two have none.
        for (size_t i = 0; i < kind.commonOptionsNb; ++i) common += GetOption(kind.commonOptions[i]).commandLineName;
        EXPECT_EQ(common, row.common);
    }
}

// Checks rules that hold whatever the rows contain, so a new option is covered without an entry
// here. One pass over the options checks names, fields and defaults and counts the file keys; a
// second pass over kinds and models counts the owners of each option.
TEST(ModelCatalogue, RowsAgreeWithEachOther) {
    std::set<std::string> names;
    std::map<std::string, int> keys;
    for (const stkModelOption* option : GetOptions()) {
        SCOPED_TRACE(option->commandLineName);
        EXPECT_TRUE(names.insert(option->commandLineName).second) << "command-line option twice";
        // Only counted here, since one key may occur twice; the counts are judged after the loop.
        ++keys[option->fileKey];
        // Each option has the field of its kind, and only that one.
        EXPECT_EQ(option->number != nullptr, option->kind == stkOptionKind::Number);
        EXPECT_EQ(option->wholeNumber != nullptr, option->kind == stkOptionKind::WholeNumber);
        EXPECT_EQ(option->text != nullptr,
                  option->kind == stkOptionKind::Word || option->kind == stkOptionKind::Path);
        if (option->kind == stkOptionKind::Number || option->kind == stkOptionKind::WholeNumber) {
            // A default lies in the range, or means none.
            if (!option->required && !(option->zeroMeansNone && option->defaultNumber == 0.0)) {
                // Holmgren's dh would pass with its default 0, the included low end. The velocity
                // limit's 0 lies outside its range and is excused as meaning none.
                EXPECT_TRUE(option->range.Contains(option->defaultNumber));
            }
            EXPECT_LT(option->range.low.value, option->range.high.value);
        }
        if (option->kind == stkOptionKind::Word) {
            // The pointer is tested before it is read, so a missing default word fails the check
            // instead of being dereferenced. An empty word fails too.
            EXPECT_TRUE(option->defaultWord && *option->defaultWord);
        }
        // Each field is its own: writing through one option changes only its value.
        if (option->number) {
            // A fresh parameter set for each option keeps an earlier write from being mistaken for
            // a shared field. The check relies on the number fields starting at 0.
            stkParameters p;
            // 12.5 has an exact binary form and differs from the starting 0, so both comparisons
            // below can be exact.
            option->number(p) = 12.5;
            for (const stkModelOption* other : GetOptions()) {
                if (other != option && other->number) {
                    // This holds for Holmgren's and Gamma's exponents as well: they share a file
                    // key but need separate fields.
                    EXPECT_EQ(other->GetNumber(p), 0.0) << other->commandLineName;
                }
            }
            EXPECT_EQ(option->GetNumber(p), 12.5);
        }
    }
    // Holmgren's and Gamma's exponents share one key: a parameter set names one of the two models.
    for (const auto& key : keys) EXPECT_EQ(key.second, key.first == "/Spreading/x" ? 2 : 1) << key.first;
    // Each option belongs to exactly one model, or is common to a kind.
    std::map<stkOptionId, int> owners;
    for (stkModelKind kind : GetModelKinds()) {
        for (const stkModelInfo* model : GetModels(kind)) {
            // The upper-case word must lead back to this very object, so "HOLMGREN" finds
            // holmgren. A word used twice within a kind would fail for one of its two models.
            EXPECT_EQ(FindModelInfo(kind, wxString(model->word).Upper()), model);
            for (size_t i = 0; i < model->optionsNb; ++i) ++owners[model->options[i]];
        }
        const stkModelKindInfo& info = GetModelKind(kind);
        for (size_t i = 0; i < info.commonOptionsNb; ++i) ++owners[info.commonOptions[i]];
    }
    // An id that was never counted reads as 0 from the map, so an option without an owner fails
    // just as one with two does.
    for (const stkModelOption* option : GetOptions()) EXPECT_EQ(owners[option->id], 1) << option->commandLineName;
}

// Tries values on the ends and close to them, as Contains must follow the flag of each end:
// Holmgren's exponent takes both 1 and 100, while the reach angle refuses 0 and 90 but takes 1e-9
// and 89.999.
TEST(ModelCatalogue, RangesKeepTheirEnds) {
    struct Case {
        stkOptionId id;
        double value;
        bool inside;
    };
    // Every ordered comparison with NaN is false, so a check that only refused values below the
    // low end or above the high end would let it through.
    const double nan = std::nan("");
    const Case cases[] = {
        {stkOptionId::HolmgrenExponent, 1, true},     {stkOptionId::HolmgrenExponent, 100, true},
        {stkOptionId::HolmgrenExponent, 0.999, false}, {stkOptionId::HolmgrenExponent, 100.001, false},
        {stkOptionId::ReachAngle, 0, false},          {stkOptionId::ReachAngle, 1e-9, true},
        {stkOptionId::ReachAngle, 90, false},         {stkOptionId::ReachAngle, 89.999, true},
        {stkOptionId::MemoryOpening, 90, true},       {stkOptionId::MemoryOpening, 315, false},
        {stkOptionId::MemoryOpening, 314.5, true},    {stkOptionId::MemoryLength, 1, false},
        {stkOptionId::MemoryLength, 1000, true},      {stkOptionId::MemoryLength, 1001, false},
        {stkOptionId::PerlaMu, 1e300, true},          {stkOptionId::PerlaMu, kInf, false},
        {stkOptionId::PerlaMd, nan, false},           {stkOptionId::MaxVelocity, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << GetOption(c.id).commandLineName << " " << c.value);
        // Contains judges the range alone: it refuses 0 for the velocity limit even though zero is
        // a valid setting there.
        EXPECT_EQ(GetOption(c.id).range.Contains(c.value), c.inside);
    }
}

// The entries of the window's choices in their order, each with the model it shows, the labels of
// its panel's fields and the option it fixes.
TEST(ModelCatalogue, WindowEntriesInTheChoicesOrder) {
    // One expected entry of a choice. Several entries may name the same model, as both Holmgren
    // entries do. The field labels follow the entry's own order, which can differ from the
    // model's: the modified Holmgren entry has dh before x, the model's options have x first.
    struct EntryRow {
        stkModelKind kind;
        const char* label;
        const char* word;
        bool offered;
        std::vector<std::string> fields;
    };
    const EntryRow rows[] = {
        {stkModelKind::Spreading, "Holmgren modified", "holmgren", true, {"dh =", "x ="}},
        {stkModelKind::Spreading, "Holmgren (1994)", "holmgren", true, {"x ="}},
        {stkModelKind::Spreading, "D8", "d8", true, {}},
        {stkModelKind::Spreading, "D-infinity", "dinf", true, {}},
        {stkModelKind::Spreading, "Rho8", "rho8", true, {}},
        {stkModelKind::Spreading, "Freeman (1991)", "freeman", true, {}},
        {stkModelKind::Spreading, "Quinn et al (1991)", "quinn", true, {}},
        {stkModelKind::Spreading, "Gamma (2000)", "gamma", true, {"threshold =", "x ="}},
        {stkModelKind::Spreading, "Conefall (no topo)", "conefall", false, {}},
        {stkModelKind::Persistence, "Weights", "weights", true, {"weights ="}},
        {stkModelKind::Persistence, "Direction memory", "memory", true, {"length =", "opening ="}},
        {stkModelKind::Friction, "Travel angle", "reach-angle", true, {"angle ="}},
        {stkModelKind::Friction, "Travel angle spatially variable (from file)", "variable-reach-angle", true,
         {"file:"}},
        {stkModelKind::Friction, "Perla et al (1980)", "perla", true, {"m/d =", "mu ="}},
    };
    // The next position to check in each kind's list, starting at 0 when a kind is first met. Only
    // the order within a kind counts, so the rows of different kinds could be mixed.
    std::map<stkModelKind, size_t> next;
    for (const EntryRow& row : rows) {
        SCOPED_TRACE(row.label);
        const std::vector<const stkWindowEntry*>& entries = GetWindowEntries(row.kind);
        // Stops the test when a list is shorter than its rows, before the index below would run
        // past the end.
        ASSERT_LT(next[row.kind], entries.size());
        // The position is used first and then advanced: "Holmgren modified" reads entry 0 and
        // leaves 1 for "Holmgren (1994)".
        const stkWindowEntry& entry = *entries[next[row.kind]++];
        EXPECT_STREQ(entry.label, row.label);
        EXPECT_STREQ(entry.word, row.word);
        EXPECT_EQ(entry.offered, row.offered);
        std::vector<std::string> fields;
        for (size_t i = 0; i < entry.fieldsNb; ++i) fields.push_back(entry.fields[i].label);
        EXPECT_EQ(fields, row.fields);
        // Its word names a model whose options hold its fields and the option it fixes.
        const stkModelInfo* model = FindModelInfo(row.kind, entry.word);
        // Stops here on an unknown word, since the model's options are read next.
        ASSERT_NE(model, nullptr);
        std::set<stkOptionId> options(model->options, model->options + model->optionsNb);
        // The check goes one way only: a model may have options that the entry does not show, as
        // "Holmgren (1994)" has no field for dh.
        for (size_t i = 0; i < entry.fieldsNb; ++i) EXPECT_EQ(options.count(entry.fields[i].option), 1u);
        if (entry.fixes) {
            // The fixed option is looked at only where the entry fixes one.
            EXPECT_EQ(options.count(entry.fixedOption), 1u);
        }
    }
    // The rows alone would not notice surplus entries at the end of a list; each list must be used
    // up exactly.
    for (stkModelKind kind : GetModelKinds()) EXPECT_EQ(next[kind], GetWindowEntries(kind).size());

    // Holmgren (1994) is holmgren with dh 0; a dh above 0 is shown by the modified entry.
    stkParameters p;
    // The word is matched whatever its case, and dh still has its starting value of 0.
    p.spreadingParameters.algorithm = "HOLMGREN";
    EXPECT_STREQ(FindWindowEntry(p, stkModelKind::Spreading)->label, "Holmgren (1994)");
    // The algorithm stays the same, so the change of dh alone moves the result to the other entry.
    p.spreadingParameters.holmgrenDh = 0.5;
    EXPECT_STREQ(FindWindowEntry(p, stkModelKind::Spreading)->label, "Holmgren modified");
    // No offered entry shows conefall nor fairfield.
    for (const char* word : {"conefall", "fairfield"}) {
        p.spreadingParameters.algorithm = word;
        // The two words get null for different reasons: conefall has an entry that is not offered,
        // fairfield has none at all. The dh of 0.5 left from above plays no part.
        EXPECT_EQ(FindWindowEntry(p, stkModelKind::Spreading), nullptr) << word;
    }
}
