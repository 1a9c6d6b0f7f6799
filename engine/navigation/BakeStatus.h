// The outcome of a bake step: success, a refusal of scene data (with the collider at fault),
// or a failure inside Recast or Detour.
#pragma once

#include <string>

namespace furtif {

class Collider;

struct BakeStatus {
  std::string fault;                  // empty on success
  const Collider* culprit = nullptr;  // the collider the bake cannot take

  bool ok() const { return fault.empty(); }
  static BakeStatus success() { return {}; }
  static BakeStatus refused(const Collider& culprit, std::string fault);
  static BakeStatus failed(std::string fault);
};

}  // namespace furtif
