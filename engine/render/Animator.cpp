/*
 * Answers queries for animation parameters by name, with zero or false for a name that is not
 * there, and resets triggers as they are consumed.
 */
#include "platform/Animator.h"

namespace furtif {

namespace {

// Looks up without inserting, which `operator[]` would do.
template <class Map>
auto valueOr(const Map& map, std::string_view name, typename Map::mapped_type fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

void Animator::reflect(Reflector<Animator>& r) {
  r.field("controller", &Animator::controller);
  r.state("floats", &Animator::floats_);
  r.state("integers", &Animator::ints_);
  r.state("bools", &Animator::bools_);
}

// Gives true once per set trigger: the entry stays but turns false, whereas getTrigger looks
// without clearing.
bool Animator::consumeTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end() || !it->second) return false;
  it->second = false;
  return true;
}

float Animator::getFloat(std::string_view name) const { return valueOr(floats_, name, 0.0f); }
int Animator::getInteger(std::string_view name) const { return valueOr(ints_, name, 0); }
bool Animator::getBool(std::string_view name) const { return valueOr(bools_, name, false); }
bool Animator::getTrigger(std::string_view name) const { return valueOr(triggers_, name, false); }

FURTIF_COMPONENT(Animator)

}  // namespace furtif
