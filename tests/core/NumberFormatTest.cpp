/*
 * Checks that FormatDouble writes a decimal point and the shortest exact digits even while the C
 * library's locale uses a comma. A scope object switches the locale, then fixed texts and round
 * trips are compared.
 */
#include <clocale>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/stkNumberFormat.h"

namespace {

// Switches the C library to a locale with a decimal comma for the test's duration, whatever the
// environment the test runs in.
class DecimalCommaLocale {
  public:
    // setlocale with nullptr only queries. Its result is copied into a string before the switch,
    // because a later setlocale call may overwrite the returned buffer.
    DecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) { m_ok = std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool Ok() const { return m_ok; }

  private:
    std::string m_previous;
    bool m_ok = false;
};

}  // namespace

TEST(NumberFormat, ShortestExactCFormUnderADecimalCommaLocale) {
    DecimalCommaLocale locale;
    if (!locale.Ok()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";

    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.5, "0.5"},       {11, "11"},       {0.0003, "0.0003"}, {-2.25, "-2.25"},
        {1e-7, "1e-07"},    {1e20, "1e+20"},  {0, "0"},           {1234567, "1234567"},
        {0.1, "0.1"},       {0.123456789, "0.123456789"},         {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::infinity(), "inf"},          {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDouble(c.value), c.text);
    }

    // 0.1 + 0.2 needs 17 significant digits (0.30000000000000004); the last two values lie at the
    // limits of normal doubles. Equality is exact, so one lost digit fails.
    const double values[] = {1234567, 0.1 + 0.2, 2.0 / 3.0, 6.02214076e23, -2.2250738585072014e-308, 1.7976931348623157e308};
    for (double value : values) {
        SCOPED_TRACE(value);
        double back = 0;
        ASSERT_TRUE(FormatDouble(value).ToCDouble(&back));
        EXPECT_EQ(back, value);
    }
}
