/*
 * Keeps axis values and button presses set by on-screen controls or scripts, and adds the axes to
 * the real input. Axis values stay until set again, while a raised button waits in buttonsRaised_
 * and reads as down for the one frame that follows the next beginFrame.
 */
#include "platform/VirtualInput.h"

#include <algorithm>

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace furtif {

VirtualInput::VirtualInput(World& world) : WorldService(world) {}

void VirtualInput::setAxis(std::string_view name, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    axes_.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

float VirtualInput::virtualAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

float VirtualInput::axis(std::string_view name) const {
  // The sum is not clamped: 1 from the keys and 0.5 set here give 1.5.
  return world().service<Input>().axis(name) + virtualAxis(name);
}

void VirtualInput::raiseButtonDown(std::string_view name) { buttonsRaised_.emplace(name); }

bool VirtualInput::buttonDown(std::string_view name) const { return buttonsDown_.find(name) != buttonsDown_.end(); }

void VirtualInput::addOnScreenControl(Component& control) {
  // Controls that no longer exist are dropped first, then the address comparison keeps a control
  // from being listed twice.
  std::erase_if(controls_, [](const Ref<Component>& ref) { return !ref; });
  bool known = std::any_of(controls_.begin(), controls_.end(),
                           [&](const Ref<Component>& ref) { return ref.get() == &control; });
  if (!known) controls_.push_back(refTo(&control));
}

std::vector<Component*> VirtualInput::onScreenControls() const {
  std::vector<Component*> live;
  for (const auto& ref : controls_) {
    if (Component* control = ref.get()) live.push_back(control);
  }
  return live;
}

void VirtualInput::beginFrame() {
  buttonsDown_ = std::move(buttonsRaised_);
  // A moved-from container has no promised content, so it is emptied explicitly; leftovers would
  // press buttons again next frame.
  buttonsRaised_.clear();
}

FURTIF_SERVICE(VirtualInput, VirtualInput, 110)

}  // namespace furtif
