/*
 * Checks that the number-text helpers read and write numbers the C-locale way whatever locale is
 * active. FormatNumber and PrintfText must reproduce snprintf's C-locale text, ExactNumberText
 * must round-trip through ParseNumber, and ParseNumber must accept only whole texts using a
 * decimal point. Each expected string is built with snprintf before CCommaLocale is created, so it
 * carries a point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "model/NumberText.h"
#include "support/CommaLocale.h"

namespace {

std::string CPrintf(const char* format, double value) {
  char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The format is not a literal, so the format warning is silenced here; output past 511
  // characters would be cut off.
  std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
  return text;
}

}  // namespace

// Every floating format the program uses gives printf's own text in the C locale, and the
// same text under a comma-decimal locale.
TEST(NumberText, FloatingFormatsMatchPrintfInTheCLocaleWhateverTheLocale) {
  const char* formats[] = {"%f",    "%3.5f", "%5.3f",  "%4.6f",   "%2.1f",    "%3.0f",  "%4.1f dB", "%5.4f MHz",
                           "%.17g", "%g",    "%10.3e", "%-8.2f|", "%+08.2f",  "% .3f",  "%G",       "%.0g",
                           "%E",    "%2.0f%%", "%07.1f"};
  // These include -0.0, halfway values such as 0.5 and 2.5 for zero-decimal rounding, and very
  // large and tiny magnitudes.
  const double values[] = {0.0, -0.0, 29.95, -28.65, 852.55, 1e-7, 123456789.123, -0.5, 0.5, 1.5, 2.5, 1e21, -75.657};
  std::vector<std::string> expected;
  for (const char* f : formats)
    for (double v : values) expected.push_back(CPrintf(f, v));
  // k walks expected in the same nested order in which it was filled.
  size_t k = 0;
  for (const char* f : formats)
    for (double v : values) EXPECT_EQ(FormatNumber(f, v), expected[k++]) << f << " " << v;
  CCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh installs locales-all)";
  // This proves snprintf now writes a comma, so the second pass shows that FormatNumber ignores
  // the locale.
  ASSERT_EQ(CPrintf("%.2f", 29.95), "29,95");  // the locale does take effect here
  k = 0;
  for (const char* f : formats)
    for (double v : values) EXPECT_EQ(FormatNumber(f, v), expected[k++]) << f << " " << v;
}

TEST(NumberText, MixedConversionsAndNonFiniteValues) {
  CCommaLocale comma;
  EXPECT_EQ(PrintfText("% d, %5.4f MHz\n", 12, 852.55), " 12, 852.5500 MHz\n");
  EXPECT_EQ(PrintfText("%d out of %d BSs %s %zu %c %x %5s|%-4d|", 1, 3, "a", size_t(7), 'q', 255, "ab", 5),
            "1 out of 3 BSs a 7 q ff    ab|5   |");
  // 1.005 is stored slightly below 1.005, so two decimals give 1.00.
  EXPECT_EQ(PrintfText("%.*f %*d", 2, 1.005, 4, 3), "1.00    3");
  EXPECT_EQ(FormatNumber("%5.1f", std::numeric_limits<double>::infinity()), "  inf");
  EXPECT_EQ(FormatNumber("%f", -std::numeric_limits<double>::infinity()), "-inf");
  // %.3f of 1e300 gives about 305 characters, so only the lengths are compared.
  EXPECT_EQ(FormatNumber("%.3f", 1e300).size(), CPrintf("%.3f", 1e300).size());
}

TEST(NumberText, ExactTextReadsBackToTheSameDouble) {
  CCommaLocale comma;
  for (double v : {29.95, 28.65, 0.1 + 0.2, -1e-300, 98.27559055118111, 1.0 / 3}) {
    const std::string text = ExactNumberText(v);
    EXPECT_EQ(text.find(','), std::string::npos);
    ASSERT_TRUE(ParseNumber(text).has_value()) << text;
    // Exact equality requires the text to carry enough digits to restore the identical double, as
    // 0.1 + 0.2 does.
    EXPECT_EQ(*ParseNumber(text), v) << text;
  }
}

TEST(NumberText, ParsingTakesTheWholeTextAndOnlyADecimalPoint) {
  CCommaLocale comma;
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"29.95", 29.95},   {" 28.65\t", 28.65}, {"+3", 3.0},        {"-7.5", -7.5},  {"1e3", 1000.0},
      {".5", 0.5},        {"29,95", {}},       {"29.95x", {}},     {"", {}},        {"  ", {}},
      {"abc", {}},        {"inf", {}},         {"nan", {}},        {"+-1", {}},     {"1 2", {}},
      {"0x10", {}},       {"-", {}},           {"1e400", {}},
  };
  // An empty optional means the text is rejected, including a comma decimal, infinities, hex and
  // out-of-range exponents.
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << "'" << c.text << "'";
}
