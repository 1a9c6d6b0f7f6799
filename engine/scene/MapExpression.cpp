/*
 * Evaluates a template's arithmetic while parsing it, in one pass and without building a tree.
 * Each precedence level is a method that calls the next tighter one, from sum through product and
 * unary to primary, which goes back to sum for parentheses and call arguments. All of them advance
 * one shared position in the text. Names are resolved through the caller's lookup as they are met,
 * and a fault leaves by exception, so no partial result gets out.
 */
#include "engine/scene/MapExpression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace furtif {

namespace {

constexpr float kYawOfScreenUp = 90.0f;
constexpr double kPi = 3.14159265358979323846;
// Nesting of parentheses and calls: far more than any template needs; a deeper text is refused
// rather than overflowing the stack.
constexpr int kMaxDepth = 32;

class Parser {
 public:
  Parser(std::string_view text, const MapNameLookup& lookup) : text_(text), lookup_(lookup) {}

  float whole() {
    // sum stops at the first character it cannot use, so leftover text has to be refused here: "1
    // 2" would otherwise evaluate to 1. The finite check catches a division by zero that reaches
    // the result.
    const float value = sum();
    skipSpaces();
    if (at_ < text_.size()) fail("unexpected " + quoted(text_.substr(at_, 1)));
    if (!std::isfinite(value)) fail("the result is not a finite number");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& fault) const {
    throw MapExpressionError(fault + " in \"" + std::string(text_) + "\"");
  }
  static std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

  void skipSpaces() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool take(char c) {
    skipSpaces();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }

  float sum() {
    // The loop folds from the left, so "8 - 3 - 2" is (8 - 3) - 2 = 3; recursing on the right
    // operand would give 7.
    float value = product();
    for (;;) {
      if (take('+')) value = value + product();
      else if (take('-')) value = value - product();
      else return value;
    }
  }

  float product() {
    float value = unary();
    for (;;) {
      if (take('*')) value = value * unary();
      else if (take('/')) value = value / unary();
      else return value;
    }
  }

  float unary() {
    // Binds tighter than * and /, and product asks for a unary on both sides, so "2 * -3" needs no
    // parentheses.
    if (take('-')) return -unary();
    return primary();
  }

  float primary() {
    // The innermost number or name counts as a level too: 31 parentheses around a number reach 32
    // and pass, one more pair is refused.
    if (++depth_ > kMaxDepth) fail("too deeply nested");
    float value = 0.0f;
    skipSpaces();
    if (take('(')) {
      value = sum();
      expect(')');
    } else if (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) {
      value = number();
    } else {
      const std::string name = identifier();
      // Only a following parenthesis tells a function from a name, so a map name spelled "max"
      // still resolves when it stands alone.
      value = take('(') ? call(name) : named(name);
    }
    --depth_;
    return value;
  }

  float number() {
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) ++at_;
    // strtof needs a terminated string, which a view into the text is not. The scan accepts any
    // mix of digits and dots, and the end check then refuses "1.2.3" or a lone dot. Exponents are
    // not read: "1e3" stops after the 1 and fails as leftover text.
    const std::string digits(text_.substr(start, at_ - start));
    char* end = nullptr;
    const float value = std::strtof(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) fail("malformed number " + quoted(digits));
    return value;
  }

  std::string identifier() {
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      // Dots and colons belong to the name, so "Player.rotation" and "next:index" reach the lookup
      // whole. A minus does not: "a-b" is a subtraction.
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':')) break;
      ++at_;
    }
    if (at_ == start) fail(at_ < text_.size() ? "unexpected " + quoted(text_.substr(at_, 1)) : "missing a value at the end");
    return std::string(text_.substr(start, at_ - start));
  }

  float named(const std::string& name) {
    const std::optional<float> value = lookup_(name);
    if (!value) fail("unknown name " + quoted(name));
    return *value;
  }

  float call(const std::string& function) {
    std::vector<float> arguments;
    // An empty list is accepted here and left to the argument count below. After a comma another
    // value must follow, so "max(1,)" fails.
    if (!take(')')) {
      do arguments.push_back(sum());
      while (take(','));
      expect(')');
    }
    auto need = [&](std::size_t count) {
      if (arguments.size() != count) {
        fail(function + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
      }
    };
    if (function == "max" || function == "min") {
      need(2);
      return function == "max" ? std::max(arguments[0], arguments[1]) : std::min(arguments[0], arguments[1]);
    }
    if (function == "cosd" || function == "sind") {
      need(1);
      const double radians = static_cast<double>(arguments[0]) * kPi / 180.0;
      return static_cast<float>(function == "cosd" ? std::cos(radians) : std::sin(radians));
    }
    if (function == "yaw") {
      need(1);
      return tiledRotationToYaw(arguments[0]);
    }
    fail("unknown function " + quoted(function) + " (expected max, min, cosd, sind, yaw)");
  }

  std::string_view text_;
  const MapNameLookup& lookup_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

float evaluateMapExpression(std::string_view text, const MapNameLookup& lookup) {
  return Parser(text, lookup).whole();
}

float tiledRotationToYaw(float rotation) {
  float yaw = std::fmod(kYawOfScreenUp + rotation, 360.0f);
  if (yaw < 0.0f) yaw += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360 in single precision; returning 0
  // keeps the range half open. Rotation 0 gives 90, 270 gives 0 and -180 gives 270.
  return yaw == 360.0f ? 0.0f : yaw;
}

}  // namespace furtif
