/*
 * Checks the version string and the conversion of text to a number against fixed tables. Each
 * conversion runs under a fresh log capture, so that the returned flag and the messages logged are
 * judged together: ordinary bad text is refused without an error, while several separators are
 * refused with one that quotes the text.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "base/stkHelpers.h"

TEST(Helpers, VersionIsPlainThreeNumbers) {
    EXPECT_EQ(GetVersion(), "2.1.0");
}

TEST(Helpers, ToDoubleAcceptsPointOrComma) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1,5", true, 1.5}, {"1.5", true, 1.5}, {"12", true, 12.0}, {"-0,25", true, -0.25},
        {"", false, 0}, {"abc", false, 0}, {"1 000", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stktest::LogCapture log;
        // Starts at a value no row expects, so a conversion that returns true without writing its
        // result fails.
        double value = -1;
        EXPECT_EQ(ToDouble(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    }
}

TEST(Helpers, ToDoubleRefusesSeveralSeparators) {
    struct Case {
        const char* text;
        const char* reported;
    };
    const Case cases[] = {
        {"1,2,3", "1,2,3"},      // two commas: reported as given
        {"1.000,5", "1.000.5"},  // the comma already became a point
        {"1..5", "1..5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stktest::LogCapture log;
        double value = 0;
        EXPECT_FALSE(ToDouble(c.text, value));
        EXPECT_TRUE(log.Has(wxLOG_Error, std::string("Multiple decimal separators were found in '") + c.reported + "'"))
            << log.Dump();
    }
}
