// The screen the game is shown on, in pixels (origin lower-left, y up). Headless runs keep the
// size a script sets; the desktop front end sets it from the window.
#pragma once

namespace furtif {

// Face up and face down turn no picture but are readings of their own: code that watches the
// orientation sees them change.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6
};

struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96.0f;
  DeviceOrientation orientation = DeviceOrientation::LandscapeLeft;
};

}  // namespace furtif
