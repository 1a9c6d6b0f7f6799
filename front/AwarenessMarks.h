// The marks over guards: a round badge with "?" (looking into something) or "!" (attacking),
// standing over the guard in world space and facing the camera, the same size on the screen
// whatever the camera's zoom, drawn over the scene in one call.
#pragma once

#include <span>
#include <vector>

#include "front/CameraView.h"
#include "front/Gl.h"
#include "platform/Readability.h"

namespace furtif::front {

class AwarenessMarks {
 public:
  // Screen pixels across a badge.
  static constexpr float badgePixels = 34.0f;

  // Throws GlError or std::runtime_error (naming the font) when the badges cannot be made.
  AwarenessMarks();
  // Draws a badge for every watcher with a mark; returns how many.
  int draw(std::span<const Watcher> watchers, const CameraView& view, int screenHeight);

 private:
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer buffer_;
  GlTexture atlas_;
  std::vector<float> vertices_;  // x, y, z, u, v
};

}  // namespace furtif::front
