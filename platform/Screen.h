// The screen the game is shown on, in pixels (origin lower-left, y up). Headless runs keep the
// size a script sets; the desktop front end sets it from the window.
#pragma once

namespace furtif {

enum class DeviceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96.0f;
  DeviceOrientation orientation = DeviceOrientation::LandscapeLeft;
};

}  // namespace furtif
