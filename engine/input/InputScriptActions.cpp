// `furtif sim` script actions that feed the input model, the screen, the virtual input
// registry and the local ad service (docs/script-input.md).
#include <array>
#include <optional>
#include <string>

#include "engine/ads/LocalAds.h"
#include "engine/input/GamepadMapper.h"
#include "engine/input/InputService.h"
#include "engine/sim/ScriptActions.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"
#include "platform/VirtualInput.h"
#include "platform/World.h"

namespace furtif {
namespace {

// A value given by name (as in `names`) or by its integer index.
template <std::size_t N>
int readNamedValue(ActionFields& fields, std::string_view key, const std::array<std::string_view, N>& names) {
  // With phaseNames, "Moved" and 1 both give 1. Whatever matches nothing, such as 5, -1, a
  // misspelt name or another JSON type, drops to the message at the end. Nothing is returned after
  // fail, so fail must not come back to the caller.
  const nlohmann::json& value = fields.require(key);
  if (value.is_number_integer()) {
    // Checked first: a value past 32 bits would otherwise wrap into the range.
    const std::optional<int> index = readInt32(value);
    if (index && *index >= 0 && *index < static_cast<int>(N)) return *index;
  } else if (value.is_string()) {
    std::string text = value.get<std::string>();
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == text) return static_cast<int>(i);
    }
  }
  std::string known;
  for (std::string_view name : names) known += (known.empty() ? "" : ", ") + std::string(name);
  fields.fail(key, "expected one of " + known + " or 0.." + std::to_string(N - 1) + ", got " + quoteJson(value));
}

// The index is cast straight to TouchPhase, so the order here must match the enum. The orientation
// and ad result lists below are used the same way.
constexpr std::array<std::string_view, 5> phaseNames{"Began", "Moved", "Stationary", "Ended", "Canceled"};
constexpr std::array<std::string_view, 7> orientationNames{
    "Unknown", "Portrait", "PortraitUpsideDown", "LandscapeLeft", "LandscapeRight", "FaceUp", "FaceDown"};
constexpr std::array<std::string_view, 3> adResultNames{"Failed", "Skipped", "Finished"};
// parseKey tests these by number: 0, 1 and 2. Moving an entry means changing the tests there and
// the default of 0.
constexpr std::array<std::string_view, 3> keyActionNames{"press", "down", "up"};

// Like the other parsers here, this one makes its checks while reading the fields and returns a
// step that holds copies of the values. A bad field therefore fails before the step can touch the
// World.
ScriptStep parseTouch(ActionFields& fields) {
  int finger = fields.optionalInt("id", 0);
  auto phase = static_cast<TouchPhase>(readNamedValue(fields, "phase", phaseNames));
  // One coordinate alone counts as given, so an Ended touch with only x goes on to require y as
  // well.
  bool given = fields.optional("x") != nullptr || fields.optional("y") != nullptr;
  bool needsPosition = phase == TouchPhase::Began || phase == TouchPhase::Moved;
  std::optional<Vector2> position;
  // After this, Began and Moved have a position, which the step relies on when it dereferences it.
  // Ended may go without, and then passes an empty optional to fingerUp. Stationary and Canceled
  // refuse one.
  if (needsPosition || (given && phase == TouchPhase::Ended)) {
    position = Vector2{fields.requireFloat("x"), fields.requireFloat("y")};
  } else if (given) {
    fields.fail("x", "a " + std::string(phaseNames[static_cast<std::size_t>(phase)]) + " touch takes no position");
  }
  // Has to follow the last read of a field, since it is given no list of the names this action
  // accepts.
  fields.rejectUnknown();
  return [finger, phase, position](World& world) {
    InputService& input = InputService::of(world);
    switch (phase) {
      case TouchPhase::Began: input.fingerDown(finger, *position); break;
      case TouchPhase::Moved: input.fingerMove(finger, *position); break;
      case TouchPhase::Stationary: break;  // a finger left alone is Stationary by itself
      case TouchPhase::Ended: input.fingerUp(finger, position); break;
      case TouchPhase::Canceled: input.fingerCancel(finger); break;
    }
  };
}

int readKeyCode(ActionFields& fields) {
  bool byName = fields.optional("key") != nullptr;
  bool byCode = fields.optional("code") != nullptr;
  // The two flags are equal when both fields are given or neither is, and both cases are refused.
  if (byName == byCode) fields.fail("key", "give exactly one of \"key\" (a name) and \"code\" (an integer)");
  if (byCode) {
    int code = fields.requireInt("code");
    if (code < 0) fields.fail("code", "key codes are 0 or more");
    return code;
  }
  std::string name = fields.requireString("key");
  int code = keyCodeFromName(name);
  // A negative result marks a name that was not found. As negative numbers are refused above too,
  // the code returned is 0 or more in either form.
  if (code < 0) fields.fail("key", "unknown key name " + quoteText(name));
  return code;
}

ScriptStep parseKey(ActionFields& fields) {
  int code = readKeyCode(fields);
  // Without "action" the key is tapped. "down" and "up" are separate calls, so a script can keep a
  // key held from one step to another.
  int action = fields.optional("action") ? readNamedValue(fields, "action", keyActionNames) : 0;
  fields.rejectUnknown();
  return [code, action](World& world) {
    InputService& input = InputService::of(world);
    if (action == 0) input.keyTapped(code);
    if (action == 1) input.keyPressed(code);
    if (action == 2) input.keyReleased(code);
  };
}

ScriptStep parseScreen(ActionFields& fields) {
  int width = fields.requireInt("width");
  int height = fields.requireInt("height");
  if (width <= 0) fields.fail("width", "must be above 0");
  if (height <= 0) fields.fail("height", "must be above 0");
  std::optional<DeviceOrientation> orientation;
  // Asked for only when present, because readNamedValue requires its key. Without it the step
  // changes the size and leaves the orientation alone.
  if (fields.optional("orientation")) {
    orientation = static_cast<DeviceOrientation>(readNamedValue(fields, "orientation", orientationNames));
  }
  fields.rejectUnknown();
  return [width, height, orientation](World& world) {
    InputService& input = InputService::of(world);
    input.setScreenSize(width, height);
    if (orientation) input.setOrientation(*orientation);
  };
}

ScriptStep parseOrientation(ActionFields& fields) {
  auto orientation = static_cast<DeviceOrientation>(readNamedValue(fields, "orientation", orientationNames));
  fields.rejectUnknown();
  return [orientation](World& world) { InputService::of(world).setOrientation(orientation); };
}

ScriptStep parseAd(ActionFields& fields) {
  auto result = static_cast<AdResult>(readNamedValue(fields, "result", adResultNames));
  fields.rejectUnknown();
  return [result](World& world) { LocalAds::of(world).queueResult(result); };
}

// Neither the name nor the range of the value is checked here, unlike in parseStick, and the value
// goes to VirtualInput instead of the device axes.
ScriptStep parseVirtualAxis(ActionFields& fields) {
  std::string name = fields.requireString("name");
  float value = fields.requireFloat("value");
  fields.rejectUnknown();
  return [name, value](World& world) { world.service<VirtualInput>().setAxis(name, value); };
}

ScriptStep parseStick(ActionFields& fields) {
  std::string name = fields.requireString("name");
  if (name != "Horizontal" && name != "Vertical") fields.fail("name", "expected Horizontal or Vertical, got " + quoteText(name));
  float value = fields.requireFloat("value");
  // Written as a negated range so that NaN is refused as well: both comparisons are false for it,
  // while a test for below -1 or above 1 would let it pass.
  if (!(value >= -1.0f && value <= 1.0f)) fields.fail("value", "must be from -1 to 1");
  fields.rejectUnknown();
  // These are the axes the pad's left stick writes too. GamepadMapper writes them only when its
  // own value changes, so this one holds until then.
  return [name, value](World& world) { InputService::of(world).setDeviceAxis(name, value); };
}

// A stick as [x, y], each from -1 to 1; centred when absent.
Vector2 readPadStick(ActionFields& fields, std::string_view key) {
  const nlohmann::json* value = fields.optional(key);
  if (!value) return {0.0f, 0.0f};
  if (!value->is_array() || value->size() != 2) fields.fail(key, "expected [x, y], got " + quoteJson(*value));
  Vector2 stick{0.0f};
  for (int i = 0; i < 2; ++i) {
    // A value that is not a number and one that readFloat32 cannot give both end up empty, and the
    // test below looks for that before it dereferences v. The error names the element, such as
    // leftStick[1].
    const std::optional<float> v = (*value)[i].is_number() ? readFloat32((*value)[i]) : std::nullopt;
    if (!v || *v < -1.0f || *v > 1.0f) {
      fields.fail(std::string(key) + "[" + std::to_string(i) + "]", "expected a number from -1 to 1, got " + quoteJson((*value)[i]));
    }
    stick[i] = *v;
  }
  return stick;
}

// Collects the names in a scratch PadState to reuse its bit layout: ["a", "start"] sets bits 0 and
// 3, which makes 9. A name listed twice sets the same bit again, and an empty list gives 0, as
// does leaving the field out.
std::uint16_t readPadButtons(ActionFields& fields) {
  const nlohmann::json* value = fields.optional("buttons");
  if (!value) return 0;
  if (!value->is_array()) fields.fail("buttons", "expected a list of button names, got " + quoteJson(*value));
  PadState state;
  for (std::size_t i = 0; i < value->size(); ++i) {
    const nlohmann::json& name = (*value)[i];
    const std::optional<PadButton> button = name.is_string() ? padButtonNamed(name.get<std::string>()) : std::nullopt;
    if (!button) {
      std::string known;
      for (std::string_view each : padButtonNames) known += (known.empty() ? "" : ", ") + std::string(each);
      fields.fail("buttons[" + std::to_string(i) + "]", "expected one of " + known + ", got " + quoteJson(name));
    }
    state.hold(*button);
  }
  return state.buttons;
}

// The whole pad as it stands from this frame on: what it leaves out is centred or up.
ScriptStep parsePad(ActionFields& fields) {
  // A held button has to be listed again in each pad action. ["a"] followed by ["a"] is one press,
  // as setState sees no change; with an action without "a" in between, it is two.
  PadState state;
  state.leftStick = readPadStick(fields, "leftStick");
  state.rightStick = readPadStick(fields, "rightStick");
  state.buttons = readPadButtons(fields);
  fields.rejectUnknown();
  return [state](World& world) { GamepadMapper::of(world).setState(state); };
}

}  // namespace

// Ties each action name to its parser. "axis" and "stick" are easily confused: the first writes to
// VirtualInput, the second to the device axes of InputService.
FURTIF_SCRIPT_ACTION(pad, "pad", parsePad)
FURTIF_SCRIPT_ACTION(touch, "touch", parseTouch)
FURTIF_SCRIPT_ACTION(key, "key", parseKey)
FURTIF_SCRIPT_ACTION(screen, "screen", parseScreen)
FURTIF_SCRIPT_ACTION(orientation, "orientation", parseOrientation)
FURTIF_SCRIPT_ACTION(ad, "ad", parseAd)
FURTIF_SCRIPT_ACTION(axis, "axis", parseVirtualAxis)
FURTIF_SCRIPT_ACTION(stick, "stick", parseStick)

}  // namespace furtif
