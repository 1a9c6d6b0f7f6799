// This frame's player input as the game reads it: touches, keys that went down, the keyboard's
// own axes. Everything here changes only between frames (the input service makes the frame's
// input current at the very start of the frame), so every component of a frame sees the same.
#pragma once

#include <span>
#include <string_view>

#include "platform/Math.h"
#include "platform/WorldService.h"

namespace furtif {

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// One finger on the screen this frame, copied by value. Position in screen pixels, origin
// lower-left, y up. A default record reads as phase Began at (0, 0) for finger 0.
struct Touch {
  int fingerId = 0;
  Vector2 position{0.0f, 0.0f};
  TouchPhase phase = TouchPhase::Began;
  friend bool operator==(const Touch&, const Touch&) = default;
};

// Scene files and dumps: {"fingerId": 0, "position": [x, y], "phase": 0}.
class FieldReader;
void readField(const Json& in, Touch& out, FieldReader& reader);
void writeField(const Touch& in, Json& out);

// Key codes. Printable keys use the ASCII code of their unshifted character ('1' = 49,
// 'r' = 114); letters are lower case.
namespace keys {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Alpha0 = 48;  // digits of the main row: Alpha0 + digit
inline constexpr int Alpha1 = 49;
inline constexpr int Alpha2 = 50;
inline constexpr int Delete = 127;
inline constexpr int Keypad0 = 256;  // keypad digits: Keypad0 + digit, named "[0]".."[9]"
inline constexpr int UpArrow = 273;
inline constexpr int DownArrow = 274;
inline constexpr int RightArrow = 275;
inline constexpr int LeftArrow = 276;
inline constexpr int F1 = 282;  // F1..F12 consecutive
inline constexpr int RightShift = 303;
inline constexpr int LeftShift = 304;
inline constexpr int RightControl = 305;
inline constexpr int LeftControl = 306;
inline constexpr int RightAlt = 307;
inline constexpr int LeftAlt = 308;
}  // namespace keys

// The code of a key name ("r", "1", "[1]", "up", "space", "escape", "f1", "left shift"), or -1.
// Names are lower case; "a".."z" and "0".."9" name the letter and main-row digit keys.
int keyCodeFromName(std::string_view name);
// The name of a key code, or "" for a code without one.
std::string_view keyName(int code);

class Input : public WorldService {
 public:
  using WorldService::WorldService;

  // This frame's touches, in the order their fingers went down. A finger that lifts is
  // reported once more with phase Ended (or Canceled) and is gone the frame after.
  virtual std::span<const Touch> touches() const = 0;
  int touchCount() const { return static_cast<int>(touches().size()); }
  // Touch `index` of this frame; throws std::out_of_range outside [0, touchCount()).
  Touch touch(int index) const;

  // Whether the key went down since the previous frame.
  virtual bool keyDown(int code) const = 0;
  // By name; an unknown name is never down.
  bool keyDown(std::string_view name) const;
  // Whether the key is held at the start of this frame.
  virtual bool keyHeld(int code) const = 0;

  // The engine's own axes from held keys: "Horizontal" is right arrow or D minus left arrow
  // or A, "Vertical" up arrow or W minus down arrow or S; each is -1, 0 or 1 (no smoothing).
  // Any other name reads 0.
  virtual float axis(std::string_view name) const = 0;
};

}  // namespace furtif
