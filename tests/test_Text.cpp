/*
 * Pins the exact results of the text helpers: trimming, case, replacement, conversion between
 * numbers and text, and conversion between Windows-1252 and UTF-8. Most tests run a table of
 * inputs and expected results, chosen at the edges where a rule changes. The tests of decimal
 * numbers first put a SeparatorScope in place, because both the formatting and the parsing depend
 * on the separator in force.
 */
#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "support/SeparatorScope.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <optional>

namespace {

TEST(Text, TrimRemovesCodesUpTo32) {
  EXPECT_EQ(Trim("\t \x01 key = 1\r\n\x1f "), "key = 1");
  // Code 127 is a control character too, but lies above 32 and stays. The literal is split because
  // a hex escape would take the following "a" as another digit.
  EXPECT_EQ(Trim("\x7f" "a\x7f"), "\x7f" "a\x7f");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim(" \t "), "");
}

TEST(Text, CaseFunctions) {
  EXPECT_EQ(AnsiLowerCase("\xC0" "B"), "\xE0" "b");
  // Not every pair lies 32 apart: 0x9F becomes 0xFF, while 0x8A becomes 0x9A. 0xD7 is the
  // multiplication sign and has no case. LowerCase and UpperCase below change ASCII letters only.
  EXPECT_EQ(AnsiLowerCase("\x8A\x8C\x8E\x9F\xD7\xDE"), "\x9A\x9C\x9E\xFF\xD7\xFE");
  EXPECT_EQ(AnsiUpperCase("\xE0\xFF" "b"), "\xC0\x9F" "B");
  EXPECT_EQ(LowerCase("Geometry/CAR\xC0.PKG"), "geometry/car\xC0.pkg");
  EXPECT_EQ(UpperCase("abc\xE0"), "ABC\xE0");
}

TEST(Text, StringReplace) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    unsigned flags;
    const char* expected;
  };
  // Without rfReplaceAll only the first match changes, and an empty pattern matches nothing.
  // Matches do not overlap: "aaa" with "aa" gives "b" and the remaining "a". Ignoring case also
  // covers accented letters, so 0xE0 finds 0xC0.
  const Case cases[] = {
      {"tune/XXX_xxx.info", "XXX", "car", 0, "tune/car_xxx.info"},
      {"tune/xxx_XXX.info", "XXX", "car", rfIgnoreCase, "tune/car_XXX.info"},
      {"tune/xXx_XXX.info", "XXX", "car", rfIgnoreCase | rfReplaceAll, "tune/car_car.info"},
      {"1.5.2", ".", ",", rfReplaceAll, "1,5,2"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"aaa", "aa", "b", rfReplaceAll, "ba"},
      {"\xC0x", "\xE0", "a", rfIgnoreCase, "ax"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringReplace(c.text, c.pattern, c.replacement, c.flags), c.expected) << c.text;
}

TEST(Text, FloatToStrGeneralFifteenDigits) {
  SeparatorScope separator('.');
  // Values are rounded to 15 significant digits, so 0.45f shows the error it carries as a double.
  // 1e14 has 15 digits and is written out, 1e15 has 16 and takes an exponent; on the small side
  // the change falls between 0.0001 and 0.00001.
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {static_cast<double>(0.45f), "0.449999988079071"},
      {1.5, "1.5"},
      {100, "100"},
      {-0.25, "-0.25"},
      {0, "0"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345678.0, "1.23456789012346E17"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
}

TEST(Text, FloatTextUsesTheDecimalSeparator) {
  SeparatorScope separator(',');
  EXPECT_EQ(FloatToStr(1.1), "1,1");
  EXPECT_EQ(FloatToStrF(1.25, ffFixed, 15, 2), "1,25");
  EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
  EXPECT_THROW(StrToFloat("2.5"), EConvertError);
}

TEST(Text, FloatToStrFFixed) {
  SeparatorScope separator('.');
  EXPECT_EQ(FloatToStrF(3.14159, ffFixed, 15, 2), "3.14");
  EXPECT_EQ(FloatToStrF(2, ffFixed, 15, 3), "2.000");
  EXPECT_EQ(FloatToStrF(static_cast<double>(0.3f), ffFixed, 7, 4), "0.3000");
  // 1234.5 lies exactly between two whole numbers and must come out as 1234, not 1235.
  EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 0), "1234");
}

TEST(Text, StrToFloatAcceptsNumbersAndRejectsTheRest) {
  SeparatorScope separator('.');
  const struct {
    const char* text;
    double value;
  } good[] = {
      {"1.5", 1.5}, {" -2 ", -2}, {"+3.", 3}, {".5", 0.5}, {"1e3", 1000}, {"2.5E-1", 0.25},
      // Too small for a double: 0 with its sign, or the nearest subnormal.
      {"1e-400", 0}, {"-1e-400", -0.0}, {"0.000001e-99999999999999999999", 0},
      {"1e-310", 1e-310}, {"5e-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
  };
  for (const auto& c : good) {
    const double value = StrToFloat(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    // 0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }

  for (const char* bad : {"", " ", "1,5", "abc", "1.5x", "e5", "1e", ".", "--1", "\t1", "1e400", "-1e400",
                          "1.8e308", "1e99999999999999999999"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& error) {
      // The message quotes the text as it was passed in, untrimmed: " " is reported as ' '.
      EXPECT_EQ(error.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

TEST(Text, IntToStr) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-17), "-17");
  EXPECT_EQ(IntToStr(4294967296LL), "4294967296");
}

TEST(Text, TruncToInt64InsideTheRangeOnly) {
  // 2^63 is the first value too large for int64_t, while -2^63 still fits, so the two ends are not
  // symmetric. Doubles lie 1024 apart just below 2^63 and 2048 apart just above it, which gives
  // the nearest neighbours in the table. Converting a double outside the range is undefined in
  // C++, hence the empty result.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  const struct {
    double value;
    std::optional<int64_t> expected;
  } cases[] = {
      {0, 0},
      {-0.9, 0},
      {5.7, 5},
      {-5.7, -5},
      {9.0e18, 9000000000000000000},
      {9.2e18, 9200000000000000000},
      {9223372036854774784.0, 9223372036854774784},  // the last double below 2^63
      {-kTwoTo63, std::numeric_limits<int64_t>::min()},
      {kTwoTo63, std::nullopt},
      {-9223372036854777856.0, std::nullopt},  // the first double below -2^63
      {1e19, std::nullopt},
      {1e20, std::nullopt},
      {-1e40, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncToInt64(c.value), c.expected) << std::setprecision(20) << c.value;
}

TEST(Text, AnsiAndUtf8RoundTrip) {
  EXPECT_EQ(AnsiToUtf8("A\xC0\x80"), "A\xC3\x80\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("A\xC3\x80\xE2\x82\xAC"), "A\xC0\x80");
  // One character of three UTF-8 bytes with no place in Windows-1252 becomes a single question
  // mark.
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");
}

}  // namespace
