// Named virtual axes and one-frame button events that on-screen controls (the joysticks)
// publish and the game reads, together with the engine's own input axes.
//
// A virtual axis keeps its value until it is set again, across scene loads too. A reader sees
// the value written in the same frame if it runs after the writer, else the previous frame's.
// A button raised during frame N reads down for the whole of frame N + 1, whatever the order in
// which components run, and never again unless it is raised anew.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/WorldService.h"

namespace furtif {

class Component;

class VirtualInput : public WorldService {
 public:
  explicit VirtualInput(World& world);

  void setAxis(std::string_view name, float value);
  // The virtual axis alone; 0 for a name never set.
  float virtualAxis(std::string_view name) const;
  // The engine's own axis of that name (keyboard) plus the virtual one.
  float axis(std::string_view name) const;

  void raiseButtonDown(std::string_view name);
  // Raised during the previous frame.
  bool buttonDown(std::string_view name) const;

  // The on-screen controls that registered at their start-up, live ones only, in order of
  // registration. Registering twice keeps one entry.
  void addOnScreenControl(Component& control);
  std::vector<Component*> onScreenControls() const;

  void beginFrame() override;

 private:
  std::map<std::string, float, std::less<>> axes_;
  std::set<std::string, std::less<>> buttonsRaised_;
  std::set<std::string, std::less<>> buttonsDown_;
  std::vector<Ref<Component>> controls_;
};

}  // namespace furtif
