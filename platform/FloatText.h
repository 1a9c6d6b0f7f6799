// Decimal text of floating-point numbers, the same characters on every build of the game.
//
// Dumps, scene files and options hold floats as text, and a dump written by one build is
// compared byte for byte with another's, so every build reads and writes that text exactly as
// the desktop's standard library does:
// - reading is std::from_chars in its general format: an optional '-' (no '+', no spaces), then
//   decimal digits with an optional point and exponent, or "inf", "infinity", "nan", "nan(...)"
//   in any case. It stops at the first character that is not part of the number and says where.
//   No number there: std::errc::invalid_argument. A finite number whose value rounds to
//   infinity, or to zero from non-zero digits: std::errc::result_out_of_range. `value` is
//   written on success only.
// - writing is the plain std::to_chars: the fewest characters that read back as the same value,
//   plain ("0.001", "123456792", the exact value of an integral float) or scientific ("1e+08",
//   "1.2345e-05", two exponent digits at least), whichever is shorter, plain on a tie; "-0",
//   "inf", "-inf", "nan", "-nan" as they are. A buffer too short: std::errc::value_too_large.
//   24 characters are always enough (a double's longest is "-2.2250738585072014e-308").
//
// The desktop build uses <charconv> itself; the browser build's standard library lacks the
// floating-point forms and gets the same text from fast_float and double-conversion.
#pragma once

#include <charconv>

namespace furtif {

std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result floatFromChars(const char* first, const char* last, double& value);

std::to_chars_result floatToChars(char* first, char* last, float value);
std::to_chars_result floatToChars(char* first, char* last, double value);

}  // namespace furtif
