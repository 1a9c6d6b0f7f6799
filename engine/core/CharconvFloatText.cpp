// The desktop build's float text: its standard library's own, which the other builds match.
#include <charconv>

#include "platform/FloatText.h"

namespace furtif {

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

std::to_chars_result floatToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }

std::to_chars_result floatToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }

}  // namespace furtif
