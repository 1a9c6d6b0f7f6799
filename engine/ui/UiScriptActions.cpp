// `furtif sim` actions on UI controls:
//   {"frame": 12, "do": "press", "object": "Canvas/Pause"}         presses a Button as a click does
//   {"frame": 30, "do": "choose", "object": "Menu/Niveaux", "value": 2}  picks a Dropdown entry
#include <string>

#include "engine/sim/ScriptActions.h"
#include "platform/Quote.h"
#include "platform/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"

namespace furtif {

namespace {

// Never returns without a control: a missing object and a missing component each throw a
// ScriptError that points at the "object" field of the step.
template <class Control>
Control& controlAt(World& world, const std::string& path, const std::string& where, const char* kind) {
  GameObject* object = world.find(path);
  if (!object) throw ScriptError(where + ".object", "no object " + quoteText(path));
  auto* control = object->getComponent<Control>();
  if (!control) throw ScriptError(where + ".object", quoteText(path) + " has no " + kind);
  return *control;
}

// Parsing only checks the fields. The object is looked up when the step runs, so it may be created
// after the script is read.
ScriptStep parsePress(ActionFields& fields) {
  const std::string path = fields.requireString("object");
  const std::string where = fields.path();
  fields.rejectUnknown();
  // Captured by value, since the step outlives these locals.
  return [path, where](World& world) {
    auto& button = controlAt<Button>(world, path, where, "Button");
    // A refused press is logged and the scenario goes on, unlike a wrong path, which throws.
    if (!button.press()) world.log().info("sim: button " + quoteText(path) + " did not take the press (inactive or not interactable)");
  };
}

ScriptStep parseChoose(ActionFields& fields) {
  const std::string path = fields.requireString("object");
  const int value = fields.requireInt("value");
  const std::string where = fields.path();
  fields.rejectUnknown();
  // The index is passed on as read; it is not compared with the number of entries here.
  return [path, value, where](World& world) { controlAt<Dropdown>(world, path, where, "Dropdown").choose(value); };
}

}  // namespace

FURTIF_SCRIPT_ACTION(press, "press", parsePress)
FURTIF_SCRIPT_ACTION(choose, "choose", parseChoose)

}  // namespace furtif
