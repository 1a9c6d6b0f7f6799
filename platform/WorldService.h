// A per-world engine service (physics, navigation, tweens, input, UI...) with hooks into the
// phases of the frame. Services register once with FURTIF_SERVICE and every World creates its
// own instance of each, in ascending order; the same order runs their hooks.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <typeindex>
#include <vector>

namespace furtif {

class World;
using Json = nlohmann::json;

class WorldService {
 public:
  explicit WorldService(World& world) : world_(world) {}
  virtual ~WorldService() = default;
  WorldService(const WorldService&) = delete;
  WorldService& operator=(const WorldService&) = delete;

  World& world() const { return world_; }

  // Frame phase 1, after the frame's input has been delivered.
  virtual void beginFrame() {}
  // Phase 3, once per fixed step, after every component's fixedUpdate.
  virtual void physicsStep(float /*fixedDelta*/) {}
  // Phase 5, after the delayed calls that fell due.
  virtual void lateFrame() {}
  // Before a scene's objects are discarded, and after a new scene's objects have been created.
  virtual void sceneUnloading() {}
  virtual void sceneLoaded() {}

  // The key of this service's section under "settings" in scene files, if it has one.
  virtual std::string_view settingsKey() const { return {}; }
  // Reads that section; throws FieldError for a bad value. Called before sceneLoaded.
  virtual void configure(const Json& /*section*/) {}
  // Back to the defaults before the next scene is configured.
  virtual void resetSettings() {}

 private:
  World& world_;
};

struct ServiceRegistration {
  int order;
  std::type_index interface;
  std::function<std::unique_ptr<WorldService>(World&)> create;
};

std::vector<ServiceRegistration>& serviceRegistrations();

template <class Implementation, class Interface = Implementation>
bool registerService(int order) {
  serviceRegistrations().push_back(
      {order, std::type_index(typeid(Interface)),
       [](World& world) { return std::unique_ptr<WorldService>(std::make_unique<Implementation>(world)); }});
  return true;
}

}  // namespace furtif

// Order: lower runs first in every phase. Input 100, physics 200, navigation 300, tweens 400,
// UI 500; leave gaps.
#define FURTIF_SERVICE(Implementation, Interface, order)                                   \
  [[maybe_unused]] static const bool furtifService_##Implementation =                    \
      ::furtif::registerService<Implementation, Interface>(order);
