/*
 * Converts numbers to text and back, trims, changes case and replaces within byte strings, and
 * maps Windows-1252 to UTF-8 and back. Floating-point output comes from std::to_chars, which
 * ignores the locale, and LocaliseNumber then puts in DecimalSeparator. StrToFloat goes the other
 * way, turning the separator into '.' before it parses in the "C" locale. Both directions read
 * that global when called, so a change to it takes effect at once.
 */
#include "rtl/Text.h"

#include "rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace {

// Asks the environment's locale directly, so the result does not depend on an earlier setlocale. A
// radix of several bytes cannot fit in one char, so '.' is used then, as it is when no locale can
// be created.
char LocaleDecimalSeparator() {
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  const char separator = radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
  freelocale(locale);
  return separator;
}

// Number texts are read in the "C" locale, whatever locale the process has.
locale_t ClassicNumericLocale() {
  // Created on first use and kept for the life of the process; callers must not free it.
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would be trimmed
// too.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

unsigned char AnsiLower(unsigned char c) {
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case. The
  // pairs in the switch are not 0x20 apart.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

unsigned char AnsiUpper(unsigned char c) {
  // 0xF7 is the division sign. 0xFF stays out of the range because subtracting 0x20 would give
  // 0xDF, another letter, instead of its capital at 0x9F.
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

template <typename Map>
std::string MapBytes(const std::string& text, Map map) {
  std::string result = text;
  for (char& c : result) c = static_cast<char>(map(static_cast<unsigned char>(c)));
  return result;
}

// Writes the number with '.' replaced by the decimal separator and the
// exponent in the class library's form ("1E15", "1.5E-7").
std::string LocaliseNumber(std::string text) {
  const size_t e = text.find_first_of("eE");
  if (e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
    // Drops leading zeros but keeps the last digit: "07" becomes "7" and "00" becomes "0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    text = text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
  }
  for (char& c : text)
    if (c == '.') c = DecimalSeparator;
  return text;
}

std::string SpecialValueText(double value) {
  // NaN must be tested first: it compares false with 0 and would come out as "INF".
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string FormatGeneral(double value, int precision) {
  if (!std::isfinite(value)) return SpecialValueText(value);
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, precision);
  return LocaliseNumber(std::string(buffer.data(), result.ptr));
}

// Rounds by way of decimal text: scientific format with precision - 1 decimals has precision
// digits in all, as one stands before the point. The precision must be at least 1, which the clamp
// in FloatToStrF ensures.
double RoundToSignificantDigits(double value, int precision) {
  std::array<char, 64> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                     std::chars_format::scientific, precision - 1);
  double rounded = value;
  std::from_chars(buffer.data(), written.ptr, rounded);
  return rounded;
}

[[noreturn]] void ThrowNotAFloat(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

}  // namespace

char DecimalSeparator = LocaleDecimalSeparator();

std::string TrimLeft(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsTrimmed(text[start])) ++start;
  return text.substr(start);
}

std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string Trim(const std::string& text) { return TrimLeft(TrimRight(text)); }

std::string LowerCase(const std::string& text) {
  return MapBytes(text, [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; });
}

std::string UpperCase(const std::string& text) {
  return MapBytes(text, [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; });
}

std::string AnsiLowerCase(const std::string& text) { return MapBytes(text, AnsiLower); }

std::string AnsiUpperCase(const std::string& text) { return MapBytes(text, AnsiUpper); }

std::string StringReplace(const std::string& text, const std::string& pattern,
                          const std::string& replacement, unsigned flags) {
  // An empty needle would be found at start again and again, and the rfReplaceAll loop would not
  // end.
  if (pattern.empty()) return text;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  // Lowering the case keeps the length, so positions found in haystack also hold for text, from
  // which the result is copied with its case unchanged.
  const std::string haystack = ignoreCase ? AnsiLowerCase(text) : text;
  const std::string needle = ignoreCase ? AnsiLowerCase(pattern) : pattern;
  std::string result;
  size_t start = 0;
  for (size_t found = haystack.find(needle); found != std::string::npos;
       found = haystack.find(needle, start)) {
    result += text.substr(start, found - start) + replacement;
    // Goes on after the match in the source, so replacements are not searched again: "aa" replaced
    // by "b" throughout "aaa" gives "ba".
    start = found + pattern.size();
    if ((flags & rfReplaceAll) == 0) break;
  }
  return result + text.substr(start);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string FloatToStr(double value) { return FormatGeneral(value, 15); }

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  precision = std::clamp(precision, 1, 18);
  // A value with more integer digits than the precision takes the general form: 1234.5 at
  // precision 3 gives "1.23E3" with '.' as separator.
  if (format == ffGeneral || !std::isfinite(value) ||
      std::fabs(value) >= std::pow(10.0, precision))
    return FormatGeneral(value, precision);
  std::array<char, 400> buffer{};
  // Rounds twice, to the significant digits and then to the decimals: 1234.5678 with precision 6
  // and digits 4 becomes 1234.57, then "1234.5700". The magnitude limit and both clamps keep the
  // text well within the buffer.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                    RoundToSignificantDigits(value, precision),
                                    std::chars_format::fixed, std::clamp(digits, 0, 18));
  return LocaliseNumber(std::string(buffer.data(), result.ptr));
}

// Checks the whole text against the grammar before strtod_l sees it, which keeps out forms that
// function would take, such as "inf", "nan" and hexadecimal. With ',' as separator, " 1,5e3 "
// gives 1500 and "1.5" raises. Errors quote the text as passed in, spaces included.
double StrToFloat(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) ThrowNotAFloat(text);
  std::string number = text.substr(begin, end - begin + 1);

  // Sign, digits, an optional separator with digits, an optional exponent.
  size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  auto skipDigits = [&] {
    size_t count = 0;
    while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i, ++count;
    return count;
  };
  mantissaDigits += skipDigits();
  if (i < number.size() && number[i] == DecimalSeparator) {
    number[i++] = '.';
    mantissaDigits += skipDigits();
  }
  // Digits on one side of the separator are enough; a lone separator or sign is not.
  if (mantissaDigits == 0) ThrowNotAFloat(text);
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    if (skipDigits() == 0) ThrowNotAFloat(text);
  }
  if (i != number.size()) ThrowNotAFloat(text);

  // Too small a value becomes 0 or the nearest subnormal; too large a one
  // is no floating point value.
  const double value = strtod_l(number.c_str(), nullptr, ClassicNumericLocale());
  if (std::isinf(value)) ThrowNotAFloat(text);
  return value;
}

std::optional<int64_t> TruncToInt64(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  const double whole = std::trunc(value);
  // 2^63 is exact as a double but one above the largest int64_t, hence the strict upper bound. NaN
  // fails both comparisons and so never reaches the cast, which is undefined for it.
  if (whole >= -kTwoTo63 && whole < kTwoTo63) return static_cast<int64_t>(whole);
  return std::nullopt;  // beyond the range, or not a number
}

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252; 0 where the byte is unassigned.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// An unassigned byte becomes the control code of the same value, 0x81 to U+0081, so that
// CodePointToAnsi can bring it back.
char32_t AnsiToCodePoint(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  const char32_t mapped = kHighControls[c - 0x80];
  return mapped != 0 ? mapped : c;
}

// Three bytes are enough, as the code points from AnsiToCodePoint end at U+2122. 0x20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

char CodePointToAnsi(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  // The table's zeros cannot match, because code 0 has already returned.
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == code) return static_cast<char>(0x80 + i);
  return code <= 0x9F ? static_cast<char>(code) : '?';
}

}  // namespace

std::string AnsiToUtf8(const std::string& text) {
  std::string out;
  for (const char c : text) AppendUtf8(out, AnsiToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A stray continuation byte, or a lead whose sequence would run past the end, gives '?' and
    // advances by one byte.
    if (length == 1 || i + length > text.size()) {
      out += lead < 0x80 ? static_cast<char>(lead) : '?';
      ++i;
      continue;
    }
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // E2 82 AC thus gives 0x20AC and then the byte 0x80.
    char32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += CodePointToAnsi(code);
    i += length;
  }
  return out;
}
