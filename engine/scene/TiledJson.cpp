/*
 * Checked access to the members of a Tiled JSON object. The typed readers get their value through
 * find or require, test its kind and range, and report a refusal through fail with the path of the
 * member. Only a missing key counts as absent: a key present with null is a value of the wrong
 * kind.
 */
#include "engine/scene/TiledJson.h"

#include <cmath>
#include <limits>

#include "platform/Quote.h"

namespace furtif {

// The pointer leads into the caller's document and is valid only as long as that document is. A
// value that is not an object yields null, so require reports it as a missing member.
const Json* TiledJson::find(const Json& object, std::string_view key) const {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json& TiledJson::require(const Json& object, std::string_view key, const std::string& where) const {
  const Json* value = find(object, key);
  if (!value) fail(where, "needs a \"" + std::string(key) + "\"");
  return *value;
}

const Json& TiledJson::requireObject(const Json& value, const std::string& where) const {
  if (!value.is_object()) fail(where, std::string("expected an object, found ") + jsonKindOf(value));
  return value;
}

const Json& TiledJson::array(const Json& object, std::string_view key, const std::string& where) const {
  const Json& value = require(object, key, where);
  if (!value.is_array()) fail(member(where, key), std::string("expected an array, found ") + jsonKindOf(value));
  return value;
}

std::string TiledJson::text(const Json& object, std::string_view key, const std::string& where) const {
  const Json& value = require(object, key, where);
  if (!value.is_string()) fail(member(where, key), std::string("expected a string, found ") + jsonKindOf(value));
  return value.get<std::string>();
}

std::optional<std::string> TiledJson::optionalText(const Json& object, std::string_view key,
                                                   const std::string& where) const {
  if (!find(object, key)) return std::nullopt;
  return text(object, key, where);
}

// Accepts whole numbers written as floats: 32.0 reads as 32, while 32.5 is refused. The finite
// test is needed because truncating infinity gives infinity again, which would pass as whole.
std::int64_t TiledJson::integer(const Json& object, std::string_view key, const std::string& where, std::int64_t low,
                                std::int64_t high) const {
  const Json& value = require(object, key, where);
  const bool integral = value.is_number_integer() ||
                        (value.is_number_float() && std::isfinite(value.get<double>()) &&
                         std::trunc(value.get<double>()) == value.get<double>());
  // Compared as doubles first: an unsigned value past 2^63 must not wrap into range.
  const double asDouble = value.is_number() ? value.get<double>() : 0.0;
  if (!integral || asDouble < static_cast<double>(low) || asDouble > static_cast<double>(high)) {
    fail(member(where, key), "expected an integer from " + std::to_string(low) + " to " + std::to_string(high) +
                                 ", found " + quoteJson(value));
  }
  // Tested first because is_number_integer is true for unsigned values as well.
  if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return static_cast<std::int64_t>(value.get<double>());
}

// The limit is the largest float, not the largest double, so a caller may narrow the result to
// float without overflow.
double TiledJson::number(const Json& object, std::string_view key, const std::string& where, double absent) const {
  const Json* value = find(object, key);
  if (!value) return absent;
  if (!value->is_number() || !std::isfinite(value->get<double>()) ||
      std::fabs(value->get<double>()) > std::numeric_limits<float>::max()) {
    fail(member(where, key), "expected a finite number, found " + quoteJson(*value));
  }
  return value->get<double>();
}

// Numbers are not taken as flags: 0 or 1 is refused, and only a missing key gives `absent`.
bool TiledJson::flag(const Json& object, std::string_view key, const std::string& where, bool absent) const {
  const Json* value = find(object, key);
  if (!value) return absent;
  if (!value->is_boolean()) fail(member(where, key), "expected true or false, found " + quoteJson(*value));
  return value->get<bool>();
}

}  // namespace furtif
