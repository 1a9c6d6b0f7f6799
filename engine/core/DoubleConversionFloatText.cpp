// The browser build's float text, character for character the desktop's <charconv>.
//
// Reading: fast_float is the parser libstdc++'s std::from_chars is built on; it returns an
// infinity or a zero where std::from_chars reports result_out_of_range, so that is told apart
// here. Writing: double-conversion gives the shortest digits that read back as the same value;
// the plain std::to_chars then writes them plain or scientific, whichever is shorter (plain on a
// tie), and a plain integral value is written exactly ("123456792", not "123456790": of the
// texts of that length that read back the same, the standard takes the closest).
#include <double-conversion/double-to-string.h>
#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "platform/FloatText.h"

namespace furtif {

namespace {

using double_conversion::DoubleToStringConverter;

// ---- Reading --------------------------------------------------------------------------------

bool spellsInfinity(const char* first) { return *first == 'i' || *first == 'I'; }

// Whether the digits before the exponent of the number in [first, end) hold one that is not 0.
bool hasNonZeroDigit(const char* first, const char* end) {
  for (const char* c = first; c != end && *c != 'e' && *c != 'E'; ++c) {
    if (*c >= '1' && *c <= '9') return true;
  }
  return false;
}

template <class T>
std::from_chars_result readFloat(const char* first, const char* last, T& value) {
  T parsed{};
  const auto [end, error] = fast_float::from_chars(first, last, parsed);
  if (error != std::errc()) return {end, error};
  const char* magnitude = first + (*first == '-' ? 1 : 0);
  const bool overflow = std::isinf(parsed) && !spellsInfinity(magnitude);
  const bool underflow = parsed == 0 && hasNonZeroDigit(magnitude, end);
  if (overflow || underflow) return {end, std::errc::result_out_of_range};
  value = parsed;
  return {end, std::errc()};
}

// ---- Writing --------------------------------------------------------------------------------

// Decimal digits of a value: digits × 10^(point - count), as double-conversion gives them.
struct Digits {
  char text[32];
  int count = 0;
  int point = 0;
};

template <class T>
Digits shortestDigits(T magnitude) {
  constexpr auto mode = std::is_same_v<T, float> ? DoubleToStringConverter::SHORTEST_SINGLE
                                                 : DoubleToStringConverter::SHORTEST;
  Digits digits;
  bool negative = false;
  DoubleToStringConverter::DoubleToAscii(static_cast<double>(magnitude), mode, 0, digits.text, sizeof digits.text,
                                         &negative, &digits.count, &digits.point);
  return digits;
}

// All the digits of an integral value (they fit: a plain integer is written only when it is no
// longer than the scientific form).
Digits exactIntegerDigits(double magnitude) {
  Digits digits;
  bool negative = false;
  DoubleToStringConverter::DoubleToAscii(magnitude, DoubleToStringConverter::FIXED, 0, digits.text,
                                         sizeof digits.text, &negative, &digits.count, &digits.point);
  return digits;
}

int decimalLength(int number) { return number >= 100 ? 3 : number >= 10 ? 2 : 1; }

int scientificLength(const Digits& digits) {
  const int exponent = std::abs(digits.point - 1);
  return digits.count + (digits.count > 1 ? 1 : 0) + 2 + std::max(2, decimalLength(exponent));
}

int plainLength(const Digits& digits) {
  if (digits.point <= 0) return 2 - digits.point + digits.count;  // 0.000ddd
  if (digits.point < digits.count) return digits.count + 1;        // ddd.ddd
  return digits.point;                                              // dddd000
}

// Appends to [first, last) while there is room, and remembers when there was none.
class Writer {
 public:
  Writer(char* first, char* last) : at_(first), last_(last) {}
  void put(char c) {
    if (at_ == last_) {
      overflowed_ = true;
      return;
    }
    *at_++ = c;
  }
  void put(std::string_view text) {
    for (char c : text) put(c);
  }
  void zeros(int count) {
    for (int i = 0; i < count; ++i) put('0');
  }
  std::to_chars_result result() const {
    if (overflowed_) return {last_, std::errc::value_too_large};
    return {at_, std::errc()};
  }

 private:
  char* at_;
  char* last_;
  bool overflowed_ = false;
};

void writeScientific(Writer& out, const Digits& digits) {
  out.put(digits.text[0]);
  if (digits.count > 1) {
    out.put('.');
    out.put(std::string_view(digits.text + 1, static_cast<std::size_t>(digits.count - 1)));
  }
  const int exponent = digits.point - 1;
  out.put('e');
  out.put(exponent < 0 ? '-' : '+');
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out.put('0');
  char text[4];
  const auto [end, error] = std::to_chars(text, text + sizeof text, magnitude);
  out.put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void writePlain(Writer& out, const Digits& digits, double magnitude) {
  const std::string_view text(digits.text, static_cast<std::size_t>(digits.count));
  if (digits.point <= 0) {
    out.put("0.");
    out.zeros(-digits.point);
    out.put(text);
  } else if (digits.point < digits.count) {
    out.put(text.substr(0, static_cast<std::size_t>(digits.point)));
    out.put('.');
    out.put(text.substr(static_cast<std::size_t>(digits.point)));
  } else {
    const Digits exact = exactIntegerDigits(magnitude);
    out.put(std::string_view(exact.text, static_cast<std::size_t>(exact.count)));
    out.zeros(exact.point - exact.count);
  }
}

template <class T>
std::to_chars_result writeFloat(char* first, char* last, T value) {
  Writer out(first, last);
  if (std::signbit(value)) out.put('-');
  const T magnitude = std::fabs(value);
  if (std::isnan(value)) {
    out.put("nan");
  } else if (std::isinf(value)) {
    out.put("inf");
  } else if (magnitude == 0) {
    out.put('0');
  } else {
    const Digits digits = shortestDigits(magnitude);
    if (plainLength(digits) <= scientificLength(digits)) {
      writePlain(out, digits, static_cast<double>(magnitude));
    } else {
      writeScientific(out, digits);
    }
  }
  return out.result();
}

}  // namespace

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
  return readFloat(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
  return readFloat(first, last, value);
}

std::to_chars_result floatToChars(char* first, char* last, float value) { return writeFloat(first, last, value); }

std::to_chars_result floatToChars(char* first, char* last, double value) { return writeFloat(first, last, value); }

}  // namespace furtif
