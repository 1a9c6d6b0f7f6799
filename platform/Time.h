// Game time of one World. Frame delta is real time (capped) times the time scale; during a
// physics step `delta()` is the fixed step instead. Time since start is summed in double
// precision, so hours of frames do not drift.
#pragma once

#include <cmath>

namespace furtif {

class Time {
 public:
  static constexpr float fixedDelta = 0.02f;
  static constexpr float maxFrameDelta = 1.0f / 3.0f;
  // Game seconds per real second at most: slow motion and pauses are what the game needs, and
  // a larger scale only asks for more physics steps than a frame may run.
  static constexpr float maxTimeScale = 100.0f;
  // Physics steps one frame of real-time play may run (WorldOptions): 1 s of game time, which
  // covers maxFrameDelta at time scale 3 and a 60 Hz frame at time scale 60.
  static constexpr int maxFixedStepsPerFrame = 50;

  float delta() const { return inFixedStep_ ? fixedDelta : delta_; }
  float unscaledDelta() const { return unscaledDelta_; }
  // Scaled seconds since the world started.
  float sinceStart() const { return static_cast<float>(sinceStart_); }
  float unscaledSinceStart() const { return static_cast<float>(unscaledSinceStart_); }
  float timeScale() const { return timeScale_; }
  // Negative values and NaN are taken as 0, values above maxTimeScale as maxTimeScale.
  void setTimeScale(float scale) { timeScale_ = scale > 0.0f ? std::fmin(scale, maxTimeScale) : 0.0f; }
  long long frameCount() const { return frameCount_; }

 private:
  friend class World;

  float delta_ = 0.0f;
  float unscaledDelta_ = 0.0f;
  double sinceStart_ = 0.0;
  double unscaledSinceStart_ = 0.0;
  float timeScale_ = 1.0f;
  long long frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace furtif
