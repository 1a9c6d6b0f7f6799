/*
 * Counts frame time towards a target; `_timerActive` gates the counting, and `_timerFinished`
 * tells a completed run from a stopped one.
 */
#include "common/Misc_Timer.h"

#include "platform/Component.h"
#include "platform/World.h"

namespace furtif {

void Misc_Timer::StartTimer(float timerTarget) {
  if (timerTarget < 0.0f) {
    _timerFinished = true;
    _timerActive = false;
    return;
  }
  _timer = 0.0f;
  _timerTarget = timerTarget;
  _timerFinished = false;
  _timerActive = true;
}

void Misc_Timer::UpdateTimer() {
  if (!_timerActive) return;
  _timer += owner_->world().time().delta();
  // With a target of 0 the first update with a positive delta finishes the run.
  if (_timer > _timerTarget) {
    _timerActive = false;
    _timerFinished = true;
  }
}

void Misc_Timer::StopTimer() {
  _timer = 0.0f;
  _timerActive = false;
  _timerFinished = false;
}

}  // namespace furtif
