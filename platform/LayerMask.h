// A set of the 32 layers, as queries take it and scene files write it.
//
// Scene files give a mask as a list of layers, each a number 0..31 or a built-in layer name
// ("Default", "TransparentFX", "Ignore Raycast", "Water", "UI"); dumps write the list of
// numbers. A bare number is not accepted: it would read as a layer to some and as bits to others.
#pragma once

#include <cstdint>
#include <string_view>
#include <nlohmann/json_fwd.hpp>

namespace furtif {

using Json = nlohmann::json;
class FieldReader;

struct LayerMask {
  std::uint32_t bits = 0;

  constexpr LayerMask() = default;
  // Implicit both ways, so masks combine with | & ~ as plain bits do.
  constexpr LayerMask(std::uint32_t value) : bits(value) {}
  constexpr operator std::uint32_t() const { return bits; }

  constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u) != 0; }
};

namespace layers {
// The layer that "default layers" queries skip.
inline constexpr int ignoreRaycast = 2;
inline constexpr LayerMask all{0xFFFFFFFFu};
inline constexpr LayerMask defaultMask{~(std::uint32_t{1} << ignoreRaycast)};
// The mask of one layer; empty for a layer outside 0..31.
constexpr LayerMask bit(int layer) { return layer >= 0 && layer < 32 ? LayerMask{std::uint32_t{1} << layer} : LayerMask{}; }
// The layer number of a built-in name, or -1.
int layerNamed(std::string_view name);
}  // namespace layers

void readField(const Json& in, LayerMask& out, FieldReader&);
void writeField(const LayerMask& in, Json& out);

}  // namespace furtif
