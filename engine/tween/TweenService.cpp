/*
 * Animates colour, position, rotation and scale of game objects. The five public starters go
 * through add, which checks the arguments, retires a tween of the same kind on the same object and
 * queues a new one. lateFrame then advances the queue: advance counts time, captures start values
 * on the first pass, applies the eased value and hands a completed pass to endPass. Completion
 * calls run in the middle of that walk and may start or stop tweens, so tweens are marked finished
 * first and erased after the walk.
 */
#include "engine/tween/TweenService.h"

#include <algorithm>
#include <cmath>

#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "platform/ui/Graphic.h"

namespace furtif {

namespace {

const char* kindName(TweenService::Kind kind) {
  switch (kind) {
    case TweenService::Kind::Color: return "color-to";
    case TweenService::Kind::Move: return "move-to";
    case TweenService::Kind::RotateTo: return "rotate-to";
    case TweenService::Kind::RotateAdd: return "rotate-add";
    case TweenService::Kind::Scale: return "scale-to";
  }
  return "tween";
}

// Degrees from `from` to `to` the shorter way round, in (-180, 180].
float shortestTurn(float from, float to) {
  // From 350 to 10, fmod gives -340 and the last correction makes it 20. A half turn comes out as
  // +180 in either direction.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// One thing a color-to paints, with the colour it had when the tween began.
struct ColorSlot {
  Ref<Component> painted;
  Color from;
};

Color currentColor(Component& c) {
  // A renderer without a material starts from the all-ones colour. Reading goes through
  // sharedMaterial(), while paint writes through material().
  if (auto* renderer = dynamic_cast<MeshRenderer*>(&c)) return renderer->sharedMaterial() ? renderer->sharedMaterial()->color() : Color(1.0f);
  if (auto* light = dynamic_cast<Light*>(&c)) return light->color;
  if (auto* graphic = dynamic_cast<Graphic*>(&c)) return graphic->color;
  return Color(1.0f);
}

void paint(Component& c, Color color) {
  if (auto* renderer = dynamic_cast<MeshRenderer*>(&c)) {
    renderer->material().setColor(color);
  } else if (auto* light = dynamic_cast<Light*>(&c)) {
    light->color = color;
  } else if (auto* graphic = dynamic_cast<Graphic*>(&c)) {
    graphic->color = color;
  }
}

}  // namespace

// State of one tween. The settings are fixed by add, the progress fields change in advance and
// endPass, and the start and goal values are filled by capture.
struct TweenService::Tween {
  Kind kind;
  Ref<GameObject> target;
  float duration = 1.0f;
  float delay = 0.0f;
  Ease ease = Ease::Linear;
  LoopType loop = LoopType::None;
  std::string onComplete;
  bool local = false;
  // Kept whole because the goal can be worked out only in capture, when the start values are
  // known.
  TweenArgs::Values keys;

  bool begun = false;      // start values captured
  bool waiting = true;     // in the delay before a pass
  float delayLeft = 0.0f;
  float elapsed = 0.0f;
  // Direction of the current pass; a ping-pong loop flips it at each end.
  bool forward = true;
  bool finished = false;
  bool fresh = true;       // created during the current late phase: waits for the next frame

  // Absolute values, except for rotate-add, where they are angles to add on top of base.
  Vector3 from{0.0f}, to{0.0f};
  Quaternion base{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<ColorSlot> slots;
  Color color{1.0f};
};

namespace {

using Tween = TweenService::Tween;

// Single axes override the whole vector, and axes given by neither keep the start value. From (1,
// 2, 3), y = 0 alone gives (1, 0, 3); with a whole of (5, 5, 5) it gives (5, 0, 5).
Vector3 withAxes(Vector3 start, const TweenArgs::Values& k, std::optional<Vector3> whole) {
  Vector3 v = whole.value_or(start);
  if (k.x) v.x = *k.x;
  if (k.y) v.y = *k.y;
  if (k.z) v.z = *k.z;
  return v;
}

// Runs once, when the first delay is over rather than when the tween is added, so changes made
// during the delay count. Later passes of a loop reuse these values and so return to the same
// start.
void capture(Tween& t, GameObject& object) {
  Transform& tr = object.transform();
  const auto& k = t.keys;
  switch (t.kind) {
    case TweenService::Kind::Move:
      t.from = t.local ? tr.localPosition() : tr.position();
      t.to = withAxes(t.from, k, k.position);
      break;
    case TweenService::Kind::Scale:
      t.from = tr.localScale();
      t.to = withAxes(t.from, k, k.scale);
      break;
    case TweenService::Kind::RotateTo: {
      t.from = t.local ? tr.localEulerAngles() : tr.eulerAngles();
      const Vector3 goal = withAxes(t.from, k, k.rotation);
      // Restates the goal as start plus shortest turn: from 350 to a goal of 10, to becomes 370,
      // so the plain interpolation in apply turns 20 degrees onward and not 340 back.
      for (int i = 0; i < 3; ++i) t.to[i] = t.from[i] + shortestTurn(t.from[i], goal[i]);
      break;
    }
    case TweenService::Kind::RotateAdd:
      // The angles run from zero to the amount and are not shortened, so 720 makes two full turns.
      // The local setting is not consulted; the turn is added to the local rotation.
      t.base = tr.localRotation();
      t.from = Vector3(0.0f);
      t.to = withAxes(Vector3(0.0f), k, k.amount);
      break;
    case TweenService::Kind::Color:
      for (Component* c : object.getComponentsInChildren<Component>(true)) {
        if (dynamic_cast<MeshRenderer*>(c) || dynamic_cast<Light*>(c) || dynamic_cast<Graphic*>(c)) {
          // Each painted part of the object and its children keeps its own start colour, so
          // differently coloured parts all blend from where they were.
          t.slots.push_back({refTo(c), currentColor(*c)});
        }
      }
      break;
  }
}

void apply(Tween& t, GameObject& object, float progress) {
  // Some curves leave 0 to 1, so the value can pass the goal or fall behind the start before
  // settling; nothing here clamps it.
  const float e = easeValue(t.ease, progress);
  Transform& tr = object.transform();
  const Vector3 v = t.from + (t.to - t.from) * e;
  switch (t.kind) {
    case TweenService::Kind::Move:
      if (t.local) tr.setLocalPosition(v); else tr.setPosition(v);
      break;
    case TweenService::Kind::Scale:
      tr.setLocalScale(v);
      break;
    case TweenService::Kind::RotateTo:
      if (t.local) tr.setLocalEulerAngles(v); else tr.setEulerAngles(v);
      break;
    case TweenService::Kind::RotateAdd:
      // Computed from the captured base each frame, so rounding errors do not add up. Multiplying
      // on the right turns about the object's own axes.
      tr.setLocalRotation(t.base * quaternionFromEuler(v));
      break;
    case TweenService::Kind::Color:
      for (auto& slot : t.slots) {
        // A part destroyed since capture is skipped and the others keep blending.
        if (Component* c = slot.painted.get()) paint(*c, slot.from + (t.color - slot.from) * e);
      }
      break;
  }
}

bool hasTargetKeyword(TweenService::Kind kind, const TweenArgs::Values& k) {
  const bool axis = k.x || k.y || k.z;
  switch (kind) {
    case TweenService::Kind::Color: return k.color.has_value();
    case TweenService::Kind::Move: return k.position || axis;
    case TweenService::Kind::RotateTo: return k.rotation || axis;
    case TweenService::Kind::RotateAdd: return k.amount || axis;
    case TweenService::Kind::Scale: return k.scale || axis;
  }
  return false;
}

const char* targetKeyword(TweenService::Kind kind) {
  switch (kind) {
    case TweenService::Kind::Color: return "\"color\"";
    case TweenService::Kind::Move: return "\"position\" or \"x\"/\"y\"/\"z\"";
    case TweenService::Kind::RotateTo: return "\"rotation\" or \"x\"/\"y\"/\"z\"";
    case TweenService::Kind::RotateAdd: return "\"amount\" or \"x\"/\"y\"/\"z\"";
    case TweenService::Kind::Scale: return "\"scale\" or \"x\"/\"y\"/\"z\"";
  }
  return "";
}

bool anyComponentHas(const GameObject& object, const std::string& method) {
  for (const auto& c : object.components()) {
    if (c->alive() && c->type().findOperation(method)) return true;
  }
  return false;
}

}  // namespace

// Defined here, where Tween is complete: the header only declares it, and destroying the
// unique_ptr list needs the full type.
TweenService::~TweenService() = default;

void TweenService::colorTo(GameObject& target, const TweenArgs& args) { add(Kind::Color, target, args); }
void TweenService::moveTo(GameObject& target, const TweenArgs& args) { add(Kind::Move, target, args); }
void TweenService::rotateTo(GameObject& target, const TweenArgs& args) { add(Kind::RotateTo, target, args); }
void TweenService::rotateAdd(GameObject& target, const TweenArgs& args) { add(Kind::RotateAdd, target, args); }
void TweenService::scaleTo(GameObject& target, const TweenArgs& args) { add(Kind::Scale, target, args); }

void TweenService::add(Kind kind, GameObject& target, const TweenArgs& args) {
  const auto& k = args.values();
  const std::string where = std::string(kindName(kind)) + " on '" + target.path() + "': ";
  Log& log = world().log();
  if (!hasTargetKeyword(kind, k)) {
    log.error(where + "needs " + targetKeyword(kind) + "; nothing started");
    return;
  }
  const int ease = k.easetype.value_or(static_cast<int>(Ease::Linear));
  if (ease < 0 || ease >= easeCount) {
    log.error(where + "unknown easetype " + std::to_string(ease) + " (0..32); nothing started");
    return;
  }
  const int loop = k.looptype.value_or(0);
  if (loop < 0 || loop > 2) {
    log.error(where + "unknown looptype " + std::to_string(loop) + " (0 none, 1 loop, 2 ping-pong); nothing started");
    return;
  }
  if (k.oncomplete && !anyComponentHas(target, *k.oncomplete)) {
    // Unlike the checks above, this one only logs and the tween still starts. Receivers are looked
    // up afresh at completion, so a component added in the meantime can still be called.
    log.error(where + "no component has an operation '" + *k.oncomplete + "' for oncomplete");
  }

  // A new tween replaces one of the same kind on this object, without that one's completion call;
  // other kinds keep running beside it. The old one is marked and not erased because add can be
  // called during lateFrame's walk.
  for (auto& other : tweens_) {
    if (other->kind == kind && other->target.raw() == &target) other->finished = true;
  }

  auto tween = std::make_unique<Tween>();
  tween->kind = kind;
  tween->target = refTo(&target);
  // Without a time the pass lasts one second. With 0 as the first argument of max, negative values
  // and NaN both become 0.
  tween->duration = std::max(0.0f, k.time.value_or(1.0f));
  tween->delay = std::max(0.0f, k.delay.value_or(0.0f));
  tween->ease = static_cast<Ease>(ease);
  tween->loop = static_cast<LoopType>(loop);
  tween->onComplete = k.oncomplete.value_or("");
  tween->local = k.islocal.value_or(false);
  tween->keys = k;
  tween->color = k.color.value_or(Color(1.0f));
  tween->delayLeft = tween->delay;
  // Set only for tweens added by a completion call during the walk; those added earlier in the
  // frame advance in that frame's late phase.
  tween->fresh = inLatePhase_;
  tweens_.push_back(std::move(tween));
}

void TweenService::stop(GameObject& target) {
  for (auto& t : tweens_) {
    // Ends the tween where it stands: no final value is applied and no completion is called.
    // lateFrame erases it later, so count has to leave out finished entries.
    if (t->target.raw() == &target) t->finished = true;
  }
}

int TweenService::count(const GameObject& target) const {
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const auto& t) {
    return !t->finished && t->target.get() == &target;
  }));
}

void TweenService::lateFrame() {
  const float dt = world().time().delta();
  // Paused game: nothing moves, not even zero-length passes.
  if (dt <= 0.0f) {
    std::erase_if(tweens_, [](const auto& t) { return t->finished || !t->target; });
    for (auto& t : tweens_) t->fresh = false;
    return;
  }
  inLatePhase_ = true;
  // Completion calls may add tweens (appended, not advanced until the next frame) or stop some.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    Tween& t = *tweens_[i];
    if (t.fresh || t.finished) continue;
    if (!t.target) {
      t.finished = true;
      continue;
    }
    // While the target is inactive its tween stands still, delay included, and goes on from there
    // once it is active again.
    if (!t.target->activeInHierarchy()) continue;
    advance(t, dt);
  }
  inLatePhase_ = false;
  std::erase_if(tweens_, [](const auto& t) { return t->finished; });
  for (auto& t : tweens_) t->fresh = false;
}

void TweenService::advance(Tween& t, float dt) {
  GameObject& object = *t.target;
  if (t.waiting) {
    t.delayLeft -= dt;
    if (t.delayLeft > 0.0f) return;
    t.waiting = false;
    // Time beyond the delay counts toward the pass: 0.05 s left and a 0.08 s frame start it at
    // 0.03 s. A tween without delay also comes through here first and gets its whole first frame.
    t.elapsed = -t.delayLeft;
  } else {
    t.elapsed += dt;
  }
  if (!t.begun) {
    capture(t, object);
    t.begun = true;
  }
  // A zero duration completes at once and avoids the division by zero.
  const float progress = t.duration > 0.0f ? std::min(t.elapsed / t.duration, 1.0f) : 1.0f;
  apply(t, object, t.forward ? progress : 1.0f - progress);
  if (progress >= 1.0f) endPass(t, t.duration > 0.0f ? t.elapsed - t.duration : 0.0f);
}

// The overflow carries into the next pass, so loops do not drift: a 1 s pass ending at 1.02 s
// starts the next at 0.02 s, or takes 0.02 s off its delay. State is settled before the completion
// call, which may stop this tween or replace it.
void TweenService::endPass(Tween& t, float overflow) {
  if (t.loop == LoopType::None) {
    t.finished = true;
  } else {
    if (t.loop == LoopType::PingPong) t.forward = !t.forward;
    t.elapsed = overflow;
    if (t.delay > 0.0f) {
      t.waiting = true;
      t.delayLeft = t.delay - overflow;
    }
  }
  if (!t.onComplete.empty()) callCompletion(t);
}

void TweenService::callCompletion(const Tween& t) {
  GameObject* object = t.target.get();
  if (!object) return;
  // Copied so that the calls below do not depend on the tween, which a called operation could
  // affect.
  const std::string method = t.onComplete;
  // Handles first: a called operation may add components or destroy some.
  std::vector<Ref<Component>> receivers;
  for (const auto& c : object->components()) {
    if (c->alive() && c->type().findOperation(method)) receivers.push_back(refTo(c.get()));
  }
  for (auto& receiver : receivers) {
    // A receiver destroyed by an earlier call yields null and is skipped. Each call passes 0 as
    // its argument.
    if (Component* c = receiver.get()) c->type().findOperation(method)->call(*c, 0);
  }
}

void TweenService::sceneUnloading() { tweens_.clear(); }

FURTIF_SERVICE(TweenService, Tweens, 400)

}  // namespace furtif
