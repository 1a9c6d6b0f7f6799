// The tween service: animates a scene object's position, rotation, scale or colour over time,
// driven by a keyword table.
//
//   world().service<Tweens>().scaleTo(label, TweenArgs().scale({1, 1, 1}).time(0.25f)
//                                                .delay(0.1f).easetype(Ease::Spring));
//
// Tweens run on scaled game time and advance after the frame's delayed calls; they stand still
// while their object is inactive and vanish with it. A pass runs "time" seconds after waiting
// "delay" seconds; looping tweens wait the delay again before every pass. When a pass ends the
// service calls the operation named by "oncomplete" (a registered operation, docs/tweens.md)
// on every component of the tweened object that has it. A new tween replaces a running tween of
// the same kind on the same object.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/Math.h"
#include "platform/WorldService.h"

namespace furtif {

class GameObject;

// The easing values of the level data (32-bit integers 0..32).
enum class Ease : int {
  InQuad = 0, OutQuad = 1, InOutQuad = 2,
  InCubic = 3, OutCubic = 4, InOutCubic = 5,
  InQuart = 6, OutQuart = 7, InOutQuart = 8,
  InQuint = 9, OutQuint = 10, InOutQuint = 11,
  InSine = 12, OutSine = 13, InOutSine = 14,
  InExpo = 15, OutExpo = 16, InOutExpo = 17,
  InCirc = 18, OutCirc = 19, InOutCirc = 20,
  Linear = 21, Spring = 22,
  InBounce = 23, OutBounce = 24, InOutBounce = 25,
  InBack = 26, OutBack = 27, InOutBack = 28,
  InElastic = 29, OutElastic = 30, InOutElastic = 31,
  Punch = 32,
};
inline constexpr int easeCount = 33;
// Scene files refuse easing fields outside the list.
constexpr std::pair<int, int> enumRange(Ease) { return {0, easeCount - 1}; }

// Repetition: one pass, passes that restart from the start, or passes that go back and forth.
enum class LoopType : int { None = 0, Loop = 1, PingPong = 2 };
constexpr std::pair<int, int> enumRange(LoopType) { return {0, 2}; }

// Progress of `ease` at `t` (clamped to [0, 1]): 0 at t = 0 and 1 at t = 1, except Punch, which
// is 0 at both ends (a jolt toward the target and back). Back, elastic and spring overshoot.
float easeValue(Ease ease, float t);

// The keywords of one tween. Each setter is named after its keyword; unset ones take the
// defaults "time" 1, "delay" 0, "easetype" linear, "looptype" none, "islocal" false.
class TweenArgs {
 public:
  struct Values {
    std::optional<float> time, delay;
    std::optional<int> easetype, looptype;  // raw level-data values; checked by the service
    std::optional<std::string> oncomplete;
    std::optional<bool> islocal;
    std::optional<Color> color;
    std::optional<Vector3> scale, rotation, position, amount;
    std::optional<float> x, y, z;
  };

  TweenArgs& time(float seconds) { v_.time = seconds; return *this; }
  TweenArgs& delay(float seconds) { v_.delay = seconds; return *this; }
  TweenArgs& easetype(Ease ease) { v_.easetype = static_cast<int>(ease); return *this; }
  TweenArgs& easetype(int ease) { v_.easetype = ease; return *this; }
  TweenArgs& looptype(LoopType loop) { v_.looptype = static_cast<int>(loop); return *this; }
  TweenArgs& looptype(int loop) { v_.looptype = loop; return *this; }
  // Name of a registered operation to call when each pass ends.
  TweenArgs& oncomplete(std::string method) { v_.oncomplete = std::move(method); return *this; }
  // move-to and rotate-to: animate local values instead of world values.
  TweenArgs& islocal(bool local) { v_.islocal = local; return *this; }
  // color-to: the colour every renderer, light and UI graphic of the object's tree goes to.
  TweenArgs& color(Color target) { v_.color = target; return *this; }
  // scale-to: the local scale to reach.
  TweenArgs& scale(Vector3 target) { v_.scale = target; return *this; }
  // rotate-to: Euler angles (degrees) to reach, each the shorter way round.
  TweenArgs& rotation(Vector3 degrees) { v_.rotation = degrees; return *this; }
  // move-to: the position to reach.
  TweenArgs& position(Vector3 target) { v_.position = target; return *this; }
  // rotate-add: Euler angles (degrees) to turn by, about the object's own axes.
  TweenArgs& amount(Vector3 degrees) { v_.amount = degrees; return *this; }
  // One axis of the vector keyword of the call (position, scale, rotation or amount); an axis
  // left out keeps its start value (turns by 0 for rotate-add).
  TweenArgs& x(float value) { v_.x = value; return *this; }
  TweenArgs& y(float value) { v_.y = value; return *this; }
  TweenArgs& z(float value) { v_.z = value; return *this; }

  const Values& values() const { return v_; }

 private:
  Values v_;
};

class Tweens : public WorldService {
 public:
  using WorldService::WorldService;

  // A call without its target keyword, or with an unknown easing or loop value, is logged
  // and starts nothing.
  virtual void colorTo(GameObject& target, const TweenArgs& args) = 0;
  virtual void moveTo(GameObject& target, const TweenArgs& args) = 0;
  virtual void rotateTo(GameObject& target, const TweenArgs& args) = 0;
  virtual void rotateAdd(GameObject& target, const TweenArgs& args) = 0;
  virtual void scaleTo(GameObject& target, const TweenArgs& args) = 0;
  // Ends every tween on `target` (not its children) where it stands, without completion calls.
  virtual void stop(GameObject& target) = 0;
  // Tweens running or waiting on `target`.
  virtual int count(const GameObject& target) const = 0;
};

}  // namespace furtif
