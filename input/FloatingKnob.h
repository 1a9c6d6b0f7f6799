// What the two on-screen analog knobs share: a UI image on a screen-space canvas that jumps to
// where a qualifying finger touches down, follows it up to a maximum radius, publishes its
// deflection as two virtual axes every frame, and glides home (on unscaled time) once released.
// The two knobs differ only in the lower-left rectangle and in which touches may drive them.
#pragma once

#include <span>
#include <string>

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectTransform.h"

namespace furtif {

class FloatingKnob : public Component {
 public:
  std::string HorizontalAxis = "Horizontal";
  std::string VerticalAxis = "Vertical";
  float TurnLimit = 107.0f;  // canvas units
  float ReturnSpeed = 10.0f;  // per second of unscaled time
  bool autoHide = false;
  float fadeInDuration = 0.5f;
  float fadeOutDuration = 2.0f;
  Ref<Image> KnobBackground;
  bool knobBackgroundFollowKnob = false;
  // The published deflection; its length never exceeds 1.05.
  Vector2 NormalizedAxis{0.0f};
  // Screen pixels; recomputed at every start-up.
  Rect bottomLeft;

  bool released() const { return Released; }

 protected:
  void start() override { StartUp(); }
  void update() override;

  // The lower-left rectangle for a screen `height` pixels high.
  virtual Rect lowerLeftRect(float height) const = 0;
  // Picks this frame's driving touch into AnalogTouch. False skips straight to the no-touch
  // check (step 5 of the frame).
  virtual bool chooseDrivingTouch(std::span<const Touch> touches) = 0;

  bool inside(const Touch& touch) const { return bottomLeft.contains(touch.position); }
  void TouchEnd();

  template <class T>
  static void reflectKnob(Reflector<T>& r);

  Touch AnalogTouch;
  bool Released = false;

 private:
  void StartUp();
  void RecalculateLayout();
  bool layoutChanged() const;
  void actOnDrivingTouch();
  void TouchBegan(Vector2 TouchPosition);
  void TouchMove(Vector3 position);
  void glideHome();
  void publish();
  void placeKnobAt(Vector2 screenPoint);
  void fade(float alpha, float seconds);

  float _MaxDistance = 0.0f;
  Ref<RectTransform> rectTransform;
  Ref<Image> imageUI;
  Vector2 StartPosition{0.0f};
  Vector2 CurrentKnobPosition{0.0f};
  Vector2 RawAxis{0.0f};
  Vector2 ScreenPixels{0.0f};
  Vector2 CanvasSize{0.0f};
  Vector3 canvasInitialPoint{0.0f};
  float CanvasScale = 0.0f;
  Vector2 ScreenToAnchorPositionConversionConstant{0.0f};
  float ScreenUnitsToWorldUnitsConversionConstant = 0.0f;
  Vector2 AnalogicStartPosition{0.0f};
  Vector2 AnalogicStartAnchoredPosition{0.0f};
  Vector2 lastFrameNormalizedAxis{0.0f};
  DeviceOrientation _devOrientation = DeviceOrientation::Unknown;
  // Without its rectangle transform or canvas the knob cannot lay itself out; it stays idle,
  // publishing nothing, until a layout after a screen change finds them.
  bool laidOut_ = false;
};

template <class T>
void FloatingKnob::reflectKnob(Reflector<T>& r) {
  r.field("HorizontalAxis", &FloatingKnob::HorizontalAxis);
  r.field("VerticalAxis", &FloatingKnob::VerticalAxis);
  r.field("TurnLimit", &FloatingKnob::TurnLimit);
  r.state("_MaxDistance", &FloatingKnob::_MaxDistance);
  r.field("ReturnSpeed", &FloatingKnob::ReturnSpeed);
  r.field("autoHide", &FloatingKnob::autoHide);
  r.field("fadeInDuration", &FloatingKnob::fadeInDuration);
  r.field("fadeOutDuration", &FloatingKnob::fadeOutDuration);
  r.field("KnobBackground", &FloatingKnob::KnobBackground);
  r.field("knobBackgroundFollowKnob", &FloatingKnob::knobBackgroundFollowKnob);
  r.state("StartPosition", &FloatingKnob::StartPosition);
  r.state("CurrentKnobPosition", &FloatingKnob::CurrentKnobPosition);
  r.state("RawAxis", &FloatingKnob::RawAxis);
  r.field("NormalizedAxis", &FloatingKnob::NormalizedAxis);
  r.state("ScreenPixels", &FloatingKnob::ScreenPixels);
  r.state("CanvasSize", &FloatingKnob::CanvasSize);
  r.state("canvasInitialPoint", &FloatingKnob::canvasInitialPoint);
  r.state("CanvasScale", &FloatingKnob::CanvasScale);
  r.state("AnalogicStartPosition", &FloatingKnob::AnalogicStartPosition);
  r.state("AnalogicStartAnchoredPosition", &FloatingKnob::AnalogicStartAnchoredPosition);
  r.state("AnalogTouch", &FloatingKnob::AnalogTouch);
  r.state("Released", &FloatingKnob::Released);
  r.state("lastFrameNormalizedAxis", &FloatingKnob::lastFrameNormalizedAxis);
  r.state("_devOrientation", &FloatingKnob::_devOrientation);
  r.field("bottomLeft", &FloatingKnob::bottomLeft);
}

}  // namespace furtif
