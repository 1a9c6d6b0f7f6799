// A gamepad as the game understands it, with no SDL in sight: the state of one controller
// (sticks from -1 to 1, y up; the buttons held) becomes the inputs the rules read.
//
//   left stick   the device axes "Horizontal" and "Vertical" (after a dead zone)
//   right stick  a second finger held a quarter of the screen height from the player in the
//                stick's direction, a first one resting in the joystick's corner before it, so
//                the rules aim and fire as for touches (control layout 1)
//   A            in play, a press of the attack button (bound to "HitButtonA")
//   Start        a press of the pause button (bound to "PauseButton")
//   LB / RB      a tap of key 1 / key 2 (knife / pistol)
//   D-pad        moves the menu focus; X presses the focused control, and so does A outside play
//   B            closes the ad card; while the card shows, the other buttons do nothing
//   The focus frame and the ad card are the front end's (PadMenu); headless there is none, and
//   these buttons do nothing (a recording holds the presses they led to).
//
// Buttons act once, when they go down. The desktop front end feeds the state of its pads each
// frame; `furtif sim` scripts feed it with "pad" actions, and a recording writes each change of
// state as one, so a gamepad session replays headless.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/Math.h"
#include "platform/WorldService.h"

namespace furtif {

enum class PadButton : std::uint8_t { A, B, X, Start, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight };

// Script names of the buttons, in the order of PadButton.
inline constexpr std::array<std::string_view, 10> padButtonNames{"a",  "b",      "x",        "start",     "lb",
                                                                 "rb", "dpadUp", "dpadDown", "dpadLeft", "dpadRight"};
std::optional<PadButton> padButtonNamed(std::string_view name);

enum class MenuStep { Up, Down, Left, Right };

// The front end's side of the menus: its focus frame and its ad card.
class PadMenu {
 public:
  virtual ~PadMenu() = default;
  virtual bool cardShown() const = 0;
  virtual void closeCard() = 0;
  virtual void moveFocus(MenuStep step) = 0;
  virtual void pressFocused() = 0;
};

struct PadState {
  Vector2 leftStick{0.0f};   // raw, -1 to 1 each way, y up
  Vector2 rightStick{0.0f};
  std::uint16_t buttons = 0;  // bit n: PadButton n held

  bool held(PadButton button) const { return (buttons >> static_cast<int>(button)) & 1u; }
  void hold(PadButton button) { buttons = static_cast<std::uint16_t>(buttons | (1u << static_cast<int>(button))); }
  bool operator==(const PadState&) const = default;
  // The "pad" script action of this state (without its frame).
  nlohmann::json toAction() const;
};

class GamepadMapper final : public WorldService {
 public:
  // Below this deflection a stick reads centred; beyond it the value grows from 0 again.
  static constexpr float deadZone = 0.2f;
  // The fingers the right stick holds: one resting on the joystick's corner, one aiming.
  static constexpr int restingFinger = 90;
  static constexpr int aimingFinger = 91;

  explicit GamepadMapper(World& world);
  static GamepadMapper& of(World& world);

  // The pad as it stands now, between frames. Buttons that went down act at once; the sticks
  // act from the next frame on, every frame, until the state changes. Stick values beyond -1..1
  // are clamped; NaN and infinities read centred.
  void setState(PadState state);
  const PadState& state() const { return state_; }

  // Null: no menus to drive (headless).
  void setMenu(PadMenu* menu) { menu_ = menu; }
  // Receives each change of state as a "pad" action stamped with the frame it takes effect in.
  using Recorder = std::function<void(const nlohmann::json& action)>;
  void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

  // A stick reading with the dead zone taken out, length at most 1.
  static Vector2 live(Vector2 stick);

  void beginFrame() override;

 private:
  void buttonDown(PadButton button);
  void menuButtonDown(PadButton button);
  void feedSticks();
  void releaseAim();

  PadState state_;
  PadMenu* menu_ = nullptr;
  Recorder recorder_;
  bool aiming_ = false;
  float fedHorizontal_ = 0.0f;
  float fedVertical_ = 0.0f;
};

}  // namespace furtif
