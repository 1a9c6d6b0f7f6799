/*
 * Turns the driving touch into a deflection and moves the UI image to match. StartUp measures the
 * screen and canvas and derives the conversion factors that TouchMove and placeKnobAt rely on;
 * update repeats it when the screen changes. Each frame the subclass picks a touch into
 * AnalogTouch, Released decides whether that touch may take the knob or move it, and
 * NormalizedAxis carries the result to publish. StartPosition and _MaxDistance are in screen
 * pixels, AnalogicStartPosition in world units.
 */
#include "input/FloatingKnob.h"

#include <algorithm>
#include <cmath>

#include "platform/VirtualInput.h"
#include "platform/World.h"
#include "platform/ui/Canvas.h"

namespace furtif {

void FloatingKnob::StartUp() {
  World& game = world();
  game.service<VirtualInput>().addOnScreenControl(*this);
  const float W = static_cast<float>(game.screen().width);
  const float H = static_cast<float>(game.screen().height);
  bottomLeft = lowerLeftRect(H);

  rectTransform = refTo(getComponent<RectTransform>());
  imageUI = refTo(getComponent<Image>());
  if (!rectTransform) game.log().info("Specify the object of the knob");
  Canvas* canvas = gameObject().getComponentInParent<Canvas>();
  if (!canvas) game.log().error("canvas not found, put this object as children of an canvas.");
  // Recorded before the early return, because layoutChanged compares against them: a knob that
  // cannot be laid out then waits for the next screen change instead of retrying and logging every
  // frame.
  ScreenPixels = {W, H};
  _devOrientation = game.screen().orientation;
  laidOut_ = rectTransform && canvas;
  if (!laidOut_) return;

  // The first layout records the anchored position as home. Later ones move the knob back there
  // before its world position is read below, or a screen change during a drag would make the
  // dragged spot the home.
  if (glm::dot(AnalogicStartAnchoredPosition, AnalogicStartAnchoredPosition) < 1e-10f) {
    AnalogicStartAnchoredPosition = rectTransform->anchoredPosition();
  } else {
    rectTransform->setAnchoredPosition(AnalogicStartAnchoredPosition);
  }
  const Vector3 knobPosition = transform().position();
  AnalogicStartPosition = {knobPosition.x, knobPosition.y};
  CanvasSize = canvas->sizeDelta();
  const Vector3 canvasScale = canvas->transform().lossyScale();
  CanvasScale = canvasScale.x;
  // Canvas units per pixel: a canvas 1080 units high on a 540 pixel screen gives 2, so a TurnLimit
  // of 107 becomes a _MaxDistance of 53.5 pixels.
  ScreenToAnchorPositionConversionConstant = CanvasSize / ScreenPixels;
  // Only the vertical ratio: horizontal pixel distances are converted with it too.
  ScreenUnitsToWorldUnitsConversionConstant = CanvasScale * ScreenToAnchorPositionConversionConstant.y;
  _MaxDistance = TurnLimit / ScreenToAnchorPositionConversionConstant.y;
  canvasInitialPoint = canvas->transform().position() +
                       Vector3(-0.5f * CanvasSize.x * canvasScale.x, -0.5f * CanvasSize.y * canvasScale.y, 0.0f);
  Released = true;
  if (autoHide) fade(0.0f, 5.0f);  // the first fade-out always takes 5 s
}

void FloatingKnob::RecalculateLayout() {
  world().log().info("Recalculating the layout");
  StartUp();
}

bool FloatingKnob::layoutChanged() const {
  const Screen& screen = world().screen();
  return screen.orientation != _devOrientation || static_cast<float>(screen.width) != ScreenPixels.x ||
         static_cast<float>(screen.height) != ScreenPixels.y;
}

void FloatingKnob::update() {
  if (layoutChanged()) RecalculateLayout();
  if (!laidOut_) return;
  // Saved before any touch changes the axis; publish compares the two to detect a press.
  lastFrameNormalizedAxis = NormalizedAxis;

  const auto touches = world().service<Input>().touches();
  if (chooseDrivingTouch(touches)) actOnDrivingTouch();
  if (touches.empty()) {
    Released = true;
    TouchEnd();
  }
  if (Released) glideHome();
  publish();
}

// A released knob is taken only by a touch in its Began phase, so a finger that was already down
// cannot grab it by sliding. The taking frame leaves the axis alone; deflection starts with the
// next one.
void FloatingKnob::actOnDrivingTouch() {
  if (Released) {
    if (AnalogTouch.phase == TouchPhase::Began) {
      Released = false;
      TouchBegan(AnalogTouch.position);
    }
    return;
  }
  switch (AnalogTouch.phase) {
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      TouchMove({AnalogTouch.position.x, AnalogTouch.position.y, 0.0f});
      break;
    case TouchPhase::Ended:
      TouchEnd();
      break;
    case TouchPhase::Began:
    case TouchPhase::Canceled:
      break;
  }
}

void FloatingKnob::TouchBegan(Vector2 TouchPosition) {
  Released = false;
  StartPosition = TouchPosition;
  placeKnobAt(TouchPosition);
  if (!autoHide) return;
  if (imageUI) imageUI->CrossFadeAlpha(1.0f, fadeInDuration);
  if (Image* background = KnobBackground.get()) {
    background->CrossFadeAlpha(1.0f, fadeInDuration);
    if (knobBackgroundFollowKnob) {
      const Vector3 knobPosition = transform().position();
      background->transform().setPosition(knobPosition);
      // Home moves too, so on release the knob glides to where this touch began.
      AnalogicStartPosition = {knobPosition.x, knobPosition.y};
    }
  }
}

void FloatingKnob::TouchMove(Vector3 position) {
  CurrentKnobPosition = {position.x, position.y};
  RawAxis = CurrentKnobPosition - StartPosition;
  const float length = glm::length(RawAxis);
  // Too short to have a direction: no deflection.
  if (length < 1e-5f) {
    NormalizedAxis = {0.0f, 0.0f};
  } else {
    // With a _MaxDistance of 53.5, a 26.75 pixel drag gives length 0.5, and anything beyond about
    // 56.2 pixels stays at 1.05.
    NormalizedAxis = RawAxis / length * std::clamp(length / _MaxDistance, 0.0f, 1.05f);
  }
  placeKnobAt(StartPosition + NormalizedAxis * _MaxDistance);
}

void FloatingKnob::TouchEnd() {
  Released = true;
  NormalizedAxis = {0.0f, 0.0f};
  if (autoHide) fade(0.0f, fadeOutDuration);
}

void FloatingKnob::placeKnobAt(Vector2 screenPoint) {
  transform().setPosition(canvasInitialPoint +
                          Vector3(screenPoint.x, screenPoint.y, 0.0f) * ScreenUnitsToWorldUnitsConversionConstant);
}

void FloatingKnob::glideHome() {
  const Vector3 current = transform().position();
  // The share of the remaining distance covered this frame: speed 10 over 0.02 s gives 0.2. The
  // clamp makes frames of 0.1 s or longer land on home instead of overshooting.
  const float t = std::clamp(ReturnSpeed * world().time().unscaledDelta(), 0.0f, 1.0f);
  const Vector2 xy = glm::mix(Vector2(current.x, current.y), AnalogicStartPosition, t);
  transform().setPosition({xy.x, xy.y, 0.0f});
}

void FloatingKnob::publish() {
  auto& registry = world().service<VirtualInput>();
  registry.setAxis(HorizontalAxis, NormalizedAxis.x);
  registry.setAxis(VerticalAxis, NormalizedAxis.y);
  // The press depends on last frame's value: going from 0 to 0.1 raises it, going from 0.25 to 0.3
  // does not.
  if (std::abs(lastFrameNormalizedAxis.x) < 0.2f && NormalizedAxis.x != 0.0f) registry.raiseButtonDown(HorizontalAxis);
  if (std::abs(lastFrameNormalizedAxis.y) < 0.2f && NormalizedAxis.y != 0.0f) registry.raiseButtonDown(VerticalAxis);
}

void FloatingKnob::fade(float alpha, float seconds) {
  if (imageUI) imageUI->CrossFadeAlpha(alpha, seconds);
  if (Image* background = KnobBackground.get()) background->CrossFadeAlpha(alpha, seconds);
}

}  // namespace furtif
