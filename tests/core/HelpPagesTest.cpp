// The help pages state each range of the models' options as the catalogue has it, in its words,
// in the section of the model that has the option.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "params/stkModelCatalogue.h"
#include "params/stkOptionChecks.h"

namespace {

std::string ReadPage(const std::string& name) {
    std::ifstream in(std::string(STK_SOURCE_DIR) + "/help/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a page's section: from its anchor to the next heading.
std::string Section(const std::string& page, const std::string& anchor) {
    const std::string text = ReadPage(page);
    const size_t start = text.find("<a name=\"" + anchor + "\">");
    if (start == std::string::npos) return "";
    const size_t end = text.find("<h3>", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

TEST(HelpPages, EveryRangeAsTheCatalogueGivesIt) {
    struct Case {
        stkOptionId id;
        const char* page;
        const char* anchor;
    };
    const Case cases[] = {
        {stkOptionId::HolmgrenExponent, "spreading.html", "holmgren"},
        {stkOptionId::HolmgrenDh, "spreading.html", "holmgren"},
        {stkOptionId::GammaExponent, "spreading.html", "gamma"},
        {stkOptionId::GammaThreshold, "spreading.html", "gamma"},
        {stkOptionId::ReachAngle, "friction.html", "angle"},
        {stkOptionId::PerlaMu, "friction.html", "perla"},
        {stkOptionId::PerlaMd, "friction.html", "perla"},
        {stkOptionId::MaxVelocity, "friction.html", "velocity"},
        {stkOptionId::MemoryLength, "persistence.html", "memory"},
        {stkOptionId::MemoryOpening, "persistence.html", "memory"},
    };
    size_t numbers = 0;
    for (const stkModelOption* option : GetOptions()) {
        if (option->kind == stkOptionKind::Number || option->kind == stkOptionKind::WholeNumber) ++numbers;
    }
    // Every number of the catalogue has its place in the help.
    EXPECT_EQ(numbers, sizeof(cases) / sizeof(cases[0]));
    for (const Case& c : cases) {
        const stkModelOption& option = GetOption(c.id);
        SCOPED_TRACE(option.commandLineName);
        const std::string section = Section(c.page, c.anchor);
        ASSERT_FALSE(section.empty()) << c.page << "#" << c.anchor;
        const std::string range = DescribeRangeWithUnit(option).ToStdString();
        EXPECT_NE(section.find(range), std::string::npos) << range << " not in\n" << section;
    }
}
