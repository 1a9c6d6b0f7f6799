// A UI button: a click runs the operations it is bound to in the scene file.
//
// Each binding names a target object, a component type on it, a registered operation of that
// type and, for operations that take an int, the argument. The loader checks the type, the
// operation and the argument against the registry, so a misspelt binding fails at load time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class GameObject;

struct ButtonCall {
  Ref<GameObject> target;
  // The scene path the file gave; a target destroyed since (the player, after a revive) is
  // looked up again by it, so controls keep driving the object that replaced it.
  std::string path;
  std::string component;
  std::string operation;
  std::optional<int> argument;
};

// Scene files: {"object": "Managers/Game", "component": "GameManager", "operation": "Pausse",
// "arg": 0}; "arg" is required exactly when the operation takes an int.
void readField(const Json& in, ButtonCall& out, FieldReader& reader);
void writeField(const ButtonCall& in, Json& out);
void remapField(ButtonCall& call, const RefRemap& map);

class Button : public Component {
 public:
  static void reflect(Reflector<Button>& r);

  bool interactable = true;
  std::vector<ButtonCall> onClick;

  // Runs the bindings in order, exactly as a click does: only while the button is
  // interactable, enabled and on an active object. A binding whose target is gone (and has no
  // successor at its path) or lacks the component is logged and skipped. Returns whether the press was taken.
  bool press();
};

}  // namespace furtif
