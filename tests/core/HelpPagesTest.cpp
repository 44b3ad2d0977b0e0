// The help pages state each range of the models' options as the catalogue has it, in its words,
// in the section of the model that has the option; they and the README name the outputs as the
// output table does.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "params/stkModelCatalogue.h"
#include "params/stkOptionChecks.h"
#include "params/stkOutputTypes.h"

namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(STK_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The README with its lines joined and one space between words, as its wrapped lines read.
std::string ReadmeText() {
    std::string text;
    for (char c : ReadSource("README.md")) {
        const char next = c == '\n' ? ' ' : c;
        if (!(next == ' ' && !text.empty() && text.back() == ' ')) text += next;
    }
    return text;
}

// The text of a page's section: from its anchor to the next heading.
std::string Section(const std::string& page, const std::string& anchor) {
    const std::string text = ReadSource("help/" + page);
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

// The help's table of outputs has a row for each output, its label (without its remark in
// brackets) in front of its file; the README's `--output` paragraph gives each number with what
// `--help` says the output holds (up to its unit or remark), in the table's order.
TEST(HelpPages, OutputsAsTheOutputTableGivesThem) {
    const std::string page = ReadSource("help/outputs.html");
    const std::string readme = ReadmeText();
    size_t place = readme.find("`--output` takes the numbers");
    ASSERT_NE(place, std::string::npos);
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        SCOPED_TRACE(output.label);
        const std::string label = wxString(output.label).BeforeFirst('(').Trim().ToStdString();
        const std::string file = std::string("&lt;run&gt;") + output.fileSuffix + output.extension;
        EXPECT_NE(page.find(label + "</a></td><td>" + file + "</td>"), std::string::npos);

        const std::string holds = wxString(output.helpText).BeforeFirst(',').BeforeFirst('(').Trim().ToStdString();
        const size_t found = readme.find(std::to_string(output.commandLineNumber) + " " + holds, place);
        EXPECT_NE(found, std::string::npos) << holds;
        if (found != std::string::npos) place = found;
    }
}

// The README's examples of a refused value read as the command line refuses them.
TEST(HelpPages, ReadmeStatesTheBoundsAsTheCatalogueDoes) {
    const std::string readme = ReadmeText();
    const stkModelOption& exponent = GetOption(stkOptionId::HolmgrenExponent);
    const std::string refusal = DescribeRefusal(exponent, 0.5, "--holmgren-x 0.5", true).ToStdString();
    EXPECT_NE(readme.find("(\"" + refusal + "\")"), std::string::npos) << refusal;
    const std::string limit = DescribeRange(GetOption(stkOptionId::MaxVelocity)).ToStdString();
    EXPECT_NE(readme.find("`--max-velocity` takes a limit " + limit + " "), std::string::npos) << limit;
}
