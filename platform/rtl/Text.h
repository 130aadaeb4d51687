#pragma once
// Text and number functions of the run-time library. Text is bytes in the
// Windows-1252 ("ANSI") code page.

#include <cstdint>
#include <optional>
#include <string>

// The decimal separator of number texts; initialised from the user's locale.
extern char DecimalSeparator;

// Removes leading and trailing characters of codes 0 to 32.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

// ASCII A-Z only.
std::string LowerCase(const std::string& text);
std::string UpperCase(const std::string& text);
// Every letter of Windows-1252.
std::string AnsiLowerCase(const std::string& text);
std::string AnsiUpperCase(const std::string& text);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first occurrence of pattern, or every one with rfReplaceAll;
// rfIgnoreCase compares with the ANSI case rules.
std::string StringReplace(const std::string& text, const std::string& pattern,
                          const std::string& replacement, unsigned flags);

std::string IntToStr(int64_t value);
// The value truncated toward zero, when that lies in the 64-bit range
// [-2^63, 2^63); none beyond it and for NaN.
std::optional<int64_t> TruncToInt64(double value);

// General format, 15 significant digits, trailing zeros dropped.
std::string FloatToStr(double value);
enum TFloatFormat { ffGeneral, ffFixed };
// Rounds to precision significant digits; ffFixed writes digits decimals.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& text);

// Conversions between Windows-1252 bytes and UTF-8 for the user interface.
std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);
