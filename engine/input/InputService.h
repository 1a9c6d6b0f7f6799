// The input model behind platform/Input.h, and the way sources feed it.
//
// Sources (the desktop front end's SDL events, `furtif sim` script actions, tests) push events
// at any time between frames; `beginFrame` turns everything pushed since the previous frame into
// this frame's touches, key-down events, held keys and screen. Phases of touches are derived:
// a finger that went down reads Began, one that moved Moved, one left alone Stationary, a lifted
// one Ended (or Canceled) for one frame. A finger that goes down and up between two frames is
// still seen: Began this frame, Ended the next.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "platform/Input.h"
#include "platform/Screen.h"

namespace furtif {

class InputService final : public Input {
 public:
  explicit InputService(World& world);

  // The world's input service with its feeding side.
  static InputService& of(World& world);

  std::span<const Touch> touches() const override { return touches_; }
  bool keyDown(int code) const override;
  bool keyHeld(int code) const override;
  float axis(std::string_view name) const override;
  using Input::keyDown;

  // ---- Feeding (positions in screen pixels, origin lower-left) ----------------------------
  // A finger already down that goes down again starts a new touch at `position`.
  void fingerDown(int fingerId, Vector2 position);
  // Moves of a finger that is not down are ignored.
  void fingerMove(int fingerId, Vector2 position);
  // Without a position the finger lifts where it last was.
  void fingerUp(int fingerId, std::optional<Vector2> position = std::nullopt);
  void fingerCancel(int fingerId);
  // Down is reported once, on the next frame; the key stays held until released.
  void keyPressed(int code);
  void keyReleased(int code);
  // Down and up before the next frame: a key-down event without a held key.
  void keyTapped(int code);
  // A size of 0 or less in either direction (a minimised window) is ignored.
  void setScreenSize(int width, int height);
  void setOrientation(DeviceOrientation orientation);
  // A device's analog axis ("Horizontal" or "Vertical", a gamepad stick), -1 to 1; it adds to
  // the keys' axis of that name (the sum stays within -1 and 1) until set again. Other names
  // throw std::invalid_argument.
  void setDeviceAxis(std::string_view name, float value);
  // Lifts every finger, releases every key and centres the device axes (the window lost focus).
  void releaseAll();

  // Receives every event fed from now on as a `furtif sim` script action
  // (docs/script-input.md) stamped with the frame it will take effect in, so that a recorded
  // session replays headless. Null stops recording.
  using Recorder = std::function<void(const nlohmann::json& action)>;
  void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

  // Events fed while one lives are not recorded: their source records itself (the gamepad's
  // state), and the replay derives them again.
  class Unrecorded {
   public:
    explicit Unrecorded(InputService& input) : input_(input), was_(input.muted_) { input.muted_ = true; }
    ~Unrecorded() { input_.muted_ = was_; }
    Unrecorded(const Unrecorded&) = delete;
    Unrecorded& operator=(const Unrecorded&) = delete;

   private:
    InputService& input_;
    bool was_;
  };

  void beginFrame() override;

 private:
  enum class EventKind { FingerDown, FingerMove, FingerUp, FingerCancel, KeyDown, KeyUp, Screen, Orientation, DeviceAxis };
  struct Event {
    EventKind kind;
    int id = 0;  // finger id or key code; width for Screen; 0 horizontal, 1 vertical for DeviceAxis
    Vector2 position{0.0f};
    bool hasPosition = false;
    int height = 0;
    DeviceOrientation orientation = DeviceOrientation::Unknown;
    float value = 0.0f;
  };

  static bool isFingerEvent(EventKind kind);
  void record(nlohmann::json action) const;
  void dropLiftedFingers();
  // False when the event must wait for the next frame (its finger already changed phase in a
  // way this frame cannot show twice).
  bool applyFingerEvent(const Event& event);
  void applyKeyOrScreenEvent(const Event& event);
  Touch* findTouch(int fingerId);
  bool held(int code) const { return held_.count(code) != 0; }

  std::vector<Event> pending_;
  std::vector<Event> deferred_;
  std::vector<Touch> touches_;
  std::set<int> downThisFrame_;
  std::set<int> held_;
  float deviceAxes_[2] = {0.0f, 0.0f};  // horizontal, vertical
  float pendingDeviceAxes_[2] = {0.0f, 0.0f};  // as they stand once the pending events apply
  Recorder recorder_;
  bool muted_ = false;
};

}  // namespace furtif
