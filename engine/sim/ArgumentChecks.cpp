/*
 * Turns command-line text into numbers, frame times, seeds and paths, throwing
 * std::invalid_argument with the option's name when a value does not fit. The number parsers work
 * alike: looksNumeric screens the start, a leading plus is dropped, the rest must be consumed to
 * its last character, and the range is tested at the end. One message says the text is no number,
 * another states the accepted range. No state is kept between calls.
 */
#include "engine/sim/ArgumentChecks.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/FloatText.h"
#include "platform/Time.h"

namespace furtif {

namespace {

constexpr std::size_t shownLength = 40;

[[noreturn]] void notANumber(std::string_view text, std::string_view option) {
  throw std::invalid_argument(std::string(option) + ": " + shownValue(text) + " is not a number");
}

// Looks at one optional sign and the character after it. This turns away "inf" and "nan", which
// float parsing may accept, and doubled signs such as "+-5", which would otherwise pass once the
// plus is dropped.
bool looksNumeric(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return !text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.');
}

}  // namespace

std::string shownValue(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < shownLength; ++i) {
    // A plain char may be negative, and the shift below would then index outside digits.
    const auto c = static_cast<unsigned char>(text[i]);
    // Quotes and backslashes are escaped as well, so the closing quote and the \x sequences stay
    // unambiguous: a quote shows as \x27.
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 0xf];
    }
  }
  // The limit counts input bytes, not output, so 40 escaped bytes can print as 160 characters.
  if (text.size() > shownLength) out += "...";
  return out + "'";
}

long long parseWholeNumber(std::string_view text, std::string_view option, long long min, long long max) {
  const std::string range = std::string(option) + " must be a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max);
  if (!looksNumeric(text)) notANumber(text, option);
  // std::from_chars accepts a minus but no plus. Reading front() is fine here because looksNumeric
  // has refused empty text.
  std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) throw std::invalid_argument(range);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    // "1.5" or "1e3": a number, but not a whole one.
    double number = 0;
    // A second reading picks the message: "1.5" is read to its end as a real number and gets the
    // range, while "12abc" stops at the "a" and is called no number.
    const auto [realEnd, realError] = floatFromChars(digits.data(), digits.data() + digits.size(), number);
    if (realError == std::errc() && realEnd == digits.data() + digits.size()) throw std::invalid_argument(range);
    notANumber(text, option);
  }
  if (value < min || value > max) throw std::invalid_argument(range);
  return value;
}

long long parseFrames(std::string_view text, std::string_view option) {
  return parseWholeNumber(text, option, 1, maxFrames);
}

namespace {

float parseFrameTime(std::string_view text, std::string_view option, float most, std::string_view mostInWords) {
  const std::string range =
      std::string(option) + " must be a positive number of seconds, at most " + std::string(mostInWords);
  if (!looksNumeric(text)) notANumber(text, option);
  std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  double seconds = 0;
  const auto [end, error] = floatFromChars(digits.data(), digits.data() + digits.size(), seconds);
  if (error == std::errc::result_out_of_range) throw std::invalid_argument(range);
  if (error != std::errc() || end != digits.data() + digits.size()) notANumber(text, option);
  // The limits are tested on the float that is returned, not on the double: 1e-60 is above 0 as a
  // double but rounds to 0 as a float, and is refused.
  const auto frame = static_cast<float>(seconds);
  // A longer frame would be cut short or stall the run; taking it silently would not run what was asked.
  if (!std::isfinite(seconds) || !(frame > 0.0f) || frame > most) throw std::invalid_argument(range);
  return frame;
}

}  // namespace

float parsePlayFrameTime(std::string_view text, std::string_view option) {
  return parseFrameTime(text, option, Time::maxFrameDelta, "1/3 (0.333)");
}

float parseSimFrameTime(std::string_view text, std::string_view option) {
  return parseFrameTime(text, option, maxSimFrameTime, "60");
}

std::uint32_t parseSeed(std::string_view text, std::string_view option) {
  // The range check makes the cast lossless, and "-1" is refused instead of wrapping to
  // 4294967295.
  return static_cast<std::uint32_t>(parseWholeNumber(text, option, 0, 4294967295LL));
}

std::filesystem::path parseFileName(std::string_view text, std::string_view option) {
  if (text.empty()) throw std::invalid_argument(std::string(option) + " needs a file name, not an empty one");
  return std::filesystem::path(text);
}

void refuseFolder(const std::filesystem::path& file, std::string_view option) {
  std::error_code error;
  // With the error_code overload a missing or unreadable path gives false and does not throw, so
  // it passes here and is left to whoever opens the file.
  if (std::filesystem::is_directory(file, error)) {
    throw std::invalid_argument(std::string(option) + " " + file.string() + ": is a folder, not a file");
  }
}

}  // namespace furtif
