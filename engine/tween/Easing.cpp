// The easing curves of the tween service, as progress from 0 to 1 over t in [0, 1].
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Tween.h"

namespace furtif {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Makes inBack dip to about -0.1 and outBack rise to about 1.1 before they settle.
constexpr float backOvershoot = 1.70158f;

// Four parabolas, each shifted so that its lowest point lies at the centre of its arc. Since n is
// d squared, the first reaches exactly 1 at t = 1/d. For t = 0.5 the second applies: t becomes
// -0.0455, giving 0.0156 + 0.75 = 0.7656.
float outBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Ease-in of power n, its mirror and the two joined at the middle.
float inPower(float t, int n) { return std::pow(t, static_cast<float>(n)); }
float outPower(float t, int n) { return 1.0f - std::pow(1.0f - t, static_cast<float>(n)); }
// The factor 2^(n-1) brings the first half to exactly 0.5 at the middle, where the second takes
// over. For n = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
float inOutPower(float t, int n) {
  return t < 0.5f ? std::pow(2.0f, static_cast<float>(n - 1)) * std::pow(t, static_cast<float>(n))
                  : 1.0f - std::pow(-2.0f * t + 2.0f, static_cast<float>(n)) / 2.0f;
}

// The bare power is 2^-10, about 0.001, at t = 0; the test makes the start exactly 0. outExpo
// needs the same at its end, and inOutExpo at both.
float inExpo(float t) { return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f); }
float outExpo(float t) { return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t); }
float inOutExpo(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
}

// The max keeps a rounding error from handing sqrt a negative number, which would give NaN.
float inCirc(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }
float outCirc(float t) { return std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f))); }
float inOutCirc(float t) {
  return t < 0.5f ? inCirc(2.0f * t) / 2.0f : (outCirc(2.0f * t - 1.0f) + 1.0f) / 2.0f;
}

float inBack(float t) {
  constexpr float c = backOvershoot;
  return (c + 1.0f) * t * t * t - c * t * t;
}
float outBack(float t) {
  constexpr float c = backOvershoot;
  const float u = t - 1.0f;
  return 1.0f + (c + 1.0f) * u * u * u + c * u * u;
}
float inOutBack(float t) {
  // Each half covers only half the distance, so the constant is enlarged to about 2.595 to keep
  // the overshoot near 10% of the whole.
  constexpr float c = backOvershoot * 1.525f;
  if (t < 0.5f) {
    const float u = 2.0f * t;
    return u * u * ((c + 1.0f) * u - c) / 2.0f;
  }
  const float u = 2.0f * t - 2.0f;
  return (u * u * ((c + 1.0f) * u + c) + 2.0f) / 2.0f;
}

// The ends are returned exactly, since the formula gives about -0.0005 at t = 0. The sine repeats
// every 0.3 of the pass.
float inElastic(float t) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * (2.0f * pi / 3.0f));
}
float outElastic(float t) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * pi / 3.0f)) + 1.0f;
}
float inOutElastic(float t) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  // With 20t inside the sine, one wobble lasts 4.5 / 20 = 0.225 of the pass. Both halves give 0.5
  // at t = 0.5, so the curve has no jump there.
  const float w = 2.0f * pi / 4.5f;
  return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * w)) / 2.0f
                  : std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * w) / 2.0f + 1.0f;
}

// Overshoots, then settles on the target with a few shrinking wobbles.
float spring(float t) {
  // At t = 1 both terms with 1 - t vanish, leaving exactly 1. t must not exceed 1: a negative base
  // with the exponent 2.2 gives NaN, and the clamp in easeValue prevents that.
  return (std::sin(t * pi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) * (1.0f + 1.2f * (1.0f - t));
}

// A jolt toward the target that dies out back at the start (period 0.3 of the pass).
float punch(float t) {
  // Both ends are 0, so the tweened value finishes where it began. In between, t = 0.075 gives
  // 2^-0.75 * sin(pi/2), about 0.59.
  if (t <= 0.0f || t >= 1.0f) return 0.0f;
  return std::pow(2.0f, -10.0f * t) * std::sin(2.0f * pi * t / 0.3f);
}

}  // namespace

float easeValue(Ease ease, float t) {
  // clamp would pass NaN through, so a t that is not finite counts as the end of the pass.
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
  switch (ease) {
    case Ease::InQuad: return inPower(t, 2);
    case Ease::OutQuad: return outPower(t, 2);
    case Ease::InOutQuad: return inOutPower(t, 2);
    case Ease::InCubic: return inPower(t, 3);
    case Ease::OutCubic: return outPower(t, 3);
    case Ease::InOutCubic: return inOutPower(t, 3);
    case Ease::InQuart: return inPower(t, 4);
    case Ease::OutQuart: return outPower(t, 4);
    case Ease::InOutQuart: return inOutPower(t, 4);
    case Ease::InQuint: return inPower(t, 5);
    case Ease::OutQuint: return outPower(t, 5);
    case Ease::InOutQuint: return inOutPower(t, 5);
    case Ease::InSine: return 1.0f - std::cos(t * pi / 2.0f);
    case Ease::OutSine: return std::sin(t * pi / 2.0f);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1.0f) / 2.0f;
    case Ease::InExpo: return inExpo(t);
    case Ease::OutExpo: return outExpo(t);
    case Ease::InOutExpo: return inOutExpo(t);
    case Ease::InCirc: return inCirc(t);
    case Ease::OutCirc: return outCirc(t);
    case Ease::InOutCirc: return inOutCirc(t);
    case Ease::Linear: return t;
    case Ease::Spring: return spring(t);
    // The same bounce run backwards and upside down; InOutBounce below joins this form and the
    // plain one at half size.
    case Ease::InBounce: return 1.0f - outBounce(1.0f - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + outBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InBack: return inBack(t);
    case Ease::OutBack: return outBack(t);
    case Ease::InOutBack: return inOutBack(t);
    case Ease::InElastic: return inElastic(t);
    case Ease::OutElastic: return outElastic(t);
    case Ease::InOutElastic: return inOutElastic(t);
    case Ease::Punch: return punch(t);
  }
  // Reached only by a value outside the cases above, which then moves linearly.
  return t;
}

}  // namespace furtif
