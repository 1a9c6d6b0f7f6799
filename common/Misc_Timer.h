// The count-up timer behind every timed phase of the game (attack cool-downs, enemy roaming,
// turning, inspection and attack phases, camera shake).
//
// A plain object owned by one component, not a component itself: it advances only when its
// owner calls UpdateTimer() from its frame step, by the frame's scaled delta time, so a time
// scale of 0 freezes it. A new timer reads as finished, not active, with value 0.
#pragma once

namespace furtif {

class Component;

class Misc_Timer {
 public:
  // `owner` must outlive the timer; owners keep their timers as members.
  explicit Misc_Timer(const Component& owner) : owner_(&owner) {}
  // Bound to its owner for life: never copied into another component.
  Misc_Timer(const Misc_Timer&) = delete;
  Misc_Timer& operator=(const Misc_Timer&) = delete;

  // Restarts from 0 towards `timerTarget` seconds. A negative target ends the run at once
  // (finished), keeping the count and the old target.
  void StartTimer(float timerTarget);
  // Adds the frame delta; the run finishes once the count is strictly above the target.
  void UpdateTimer();
  // Count 0, neither running nor finished.
  void StopTimer();

  bool IsActive() const { return _timerActive; }
  bool IsFinished() const { return _timerFinished; }
  // Seconds counted since the last start; after a finished run, the total reached (not clamped).
  float GetValue() const { return _timer; }

 private:
  const Component* owner_;
  float _timer = 0.0f;
  float _timerTarget = 0.0f;
  bool _timerActive = false;
  bool _timerFinished = true;
};

}  // namespace furtif
