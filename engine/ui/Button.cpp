/*
 * Loads, saves and runs the calls bound to a button's click. readField checks each call's
 * component type and operation against the type registry, so a misspelled one fails at load.
 * Whether the target really has that component is found out only in press, which looks everything
 * up again at each click and logs a warning for a call it cannot make.
 */
#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace furtif {

namespace {

const OperationInfo& checkedOperation(const std::string& component, const std::string& operation,
                                      bool hasArgument) {
  const TypeInfo* type = TypeRegistry::instance().find(component);
  if (!type) throw FieldError("button call: unknown component type '" + component + "'");
  const OperationInfo* op = type->findOperation(operation);
  if (!op) throw FieldError("button call: " + component + " has no operation '" + operation + "'");
  if (op->takesInt && !hasArgument) {
    throw FieldError("button call: " + component + "." + operation + " takes an int; give \"arg\"");
  }
  if (!op->takesInt && hasArgument) {
    throw FieldError("button call: " + component + "." + operation + " takes no argument; remove \"arg\"");
  }
  return *op;
}

std::string requireText(const Json& in, const char* key) {
  auto it = in.find(key);
  if (it == in.end() || !it->is_string()) {
    throw FieldError(std::string("button call: \"") + key + "\" must be a string");
  }
  return it->get<std::string>();
}

}  // namespace

void readField(const Json& in, ButtonCall& out, FieldReader& reader) {
  if (!in.is_object()) {
    throw FieldError("button call: expected {\"object\", \"component\", \"operation\", \"arg\"}");
  }
  // Refusing unknown keys turns a misspelled "arg" into an error rather than a call without its
  // argument.
  for (const auto& [key, value] : in.items()) {
    if (key != "object" && key != "component" && key != "operation" && key != "arg") {
      throw FieldError("button call: unknown key '" + key + "' (known: object, component, operation, arg)");
    }
  }
  // Filled in a local and moved out at the end, so out keeps its old value if a check throws.
  ButtonCall call;
  auto object = in.find("object");
  if (object == in.end() || object->is_null()) throw FieldError("button call: \"object\" is required");
  call.target = refTo(reader.resolveObject(*object));
  // Kept only when the reference was written as text; press falls back on it when the handle no
  // longer yields an object.
  if (object->is_string()) call.path = object->get<std::string>();
  call.component = requireText(in, "component");
  call.operation = requireText(in, "operation");
  if (auto arg = in.find("arg"); arg != in.end()) {
    if (!arg->is_number_integer()) throw FieldError("button call: \"arg\" must be an integer");
    call.argument = arg->get<int>();
  }
  // Called for its exceptions alone; the operation it returns is not kept.
  checkedOperation(call.component, call.operation, call.argument.has_value());
  out = std::move(call);
}

void writeField(const ButtonCall& in, Json& out) {
  out = Json::object();
  writeObjectRef(in.target.get(), out["object"]);
  out["component"] = in.component;
  out["operation"] = in.operation;
  // Written only when present, because readField refuses "arg" for an operation that takes none.
  if (in.argument) out["arg"] = *in.argument;
}

void remapField(ButtonCall& call, const RefRemap& map) { remapField(call.target, map); }

void Button::reflect(Reflector<Button>& r) {
  r.field("interactable", &Button::interactable);
  r.field("onClick", &Button::onClick);
}

bool Button::press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // A bound operation may rebind or destroy this button; run what was bound at the click.
  const std::vector<ButtonCall> calls = onClick;
  // Taken before the calls, since one of them may destroy this button's object and a later warning
  // still needs the path.
  const std::string where = gameObject().path();
  Log& log = world().log();
  for (const auto& call : calls) {
    GameObject* target = call.target.get();
    if (!target && !call.path.empty()) target = world().find(call.path);
    const TypeInfo* type = TypeRegistry::instance().find(call.component);
    const OperationInfo* op = type ? type->findOperation(call.operation) : nullptr;
    Component* component = target && type ? target->getComponent(*type) : nullptr;
    if (!component || !op) {
      log.warning("button '" + where + "': no " + call.component + " to call " + call.operation + " on");
      // One call that cannot be made does not stop the rest, and press still returns true: the
      // result says that the click was accepted.
      continue;
    }
    op->call(*component, call.argument.value_or(0));
  }
  return true;
}

FURTIF_COMPONENT(Button)

}  // namespace furtif
