/*
 * Registers the fields and operations that scenes and callbacks can reach by name, and gives the
 * component its update step. That step logs first, then spawns, then destroys its own object.
 */
#include "tests/support/Spy.h"

#include "platform/World.h"

namespace furtif::test {

std::vector<std::string>& Spy::calls() {
  static std::vector<std::string> log;
  return log;
}

void Spy::reflect(Reflector<Spy>& r) {
  r.field("label", &Spy::label);
  r.field("other", &Spy::other);
  r.field("target", &Spy::target);
  r.field("peer", &Spy::peer);
  r.field("list", &Spy::list);
  r.field("spawnOnUpdate", &Spy::spawnOnUpdate);
  r.field("destroySelfOnUpdate", &Spy::destroySelfOnUpdate);
  r.state("pings", &Spy::pings);
  r.operation("Ping", &Spy::Ping);
  r.operation("PingWith", &Spy::PingWith);
}

void Spy::update() {
  record("update");
  // Cleared before instantiating, so later updates do not spawn again.
  if (GameObject* spawn = spawnOnUpdate.get()) {
    spawnOnUpdate = nullptr;
    world().instantiate(*spawn);
  }
  if (destroySelfOnUpdate) world().destroy(gameObject());
}

FURTIF_COMPONENT(Spy)

}  // namespace furtif::test
