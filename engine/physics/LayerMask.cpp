/*
 * Converts a layer mask to and from JSON. Reading takes a list mixing layer numbers and built-in
 * names and sets one bit per element, so duplicates merge. Writing gives numbers in ascending
 * order, so ["Water", 0] comes back as [0, 4].
 */
#include "platform/LayerMask.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Component.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

namespace {

struct NamedLayer {
  std::string_view name;
  int layer;
};

constexpr std::array<NamedLayer, 5> builtInLayers{{
    {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}}};

int readLayer(const Json& element) {
  if (element.is_string()) {
    const auto name = element.get<std::string>();
    const int layer = layers::layerNamed(name);
    if (layer < 0) throw FieldError("unknown layer name \"" + name + "\"");
    return layer;
  }
  if (element.is_number_integer()) {
    const auto layer = element.get<long long>();
    // Checked while still a long long, so a huge number cannot narrow into a valid layer.
    if (layer < 0 || layer > 31) throw FieldError("layer " + std::to_string(layer) + " is outside 0..31");
    return static_cast<int>(layer);
  }
  throw FieldError("expected a layer number or name, found " + quoteJson(element));
}

}  // namespace

// Matches the exact, case-sensitive name; -1 means unknown, which readLayer turns into an error.
int layers::layerNamed(std::string_view name) {
  for (const NamedLayer& entry : builtInLayers) {
    if (entry.name == name) return entry.layer;
  }
  return -1;
}

void readField(const Json& in, LayerMask& out, FieldReader&) {
  if (!in.is_array()) throw FieldError("expected a list of layers, found " + quoteJson(in));
  // Built aside so that a bad element leaves `out` unchanged.
  LayerMask mask;
  for (std::size_t i = 0; i < in.size(); ++i) {
    try {
      mask.bits |= layers::bit(readLayer(in[i])).bits;
    } catch (const FieldError& e) {
      // Prefixes the element's index: 40 in third place gives "[2]: layer 40 is outside 0..31".
      throw FieldError("[" + std::to_string(i) + "]: " + e.what());
    }
  }
  out = mask;
}

void writeField(const LayerMask& in, Json& out) {
  out = Json::array();
  for (int layer = 0; layer < 32; ++layer) {
    if (in.contains(layer)) out.push_back(layer);
  }
}

}  // namespace furtif
