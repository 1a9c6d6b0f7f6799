// Draws the world's WorldText labels over the scene: each at its object's place on the screen
// (plus its pixel offset), facing the camera, its size in screen pixels whatever the zoom, on its
// round backdrop when it has one. Through the 2D batch, before the UI, so the UI stays on top.
#pragma once

#include "front/Batch2D.h"
#include "front/CameraView.h"
#include "front/Gl.h"
#include "front/TextCache.h"
#include "platform/World.h"

namespace furtif::front {

class WorldTextRenderer {
 public:
  // The backdrop disc's diameter for a line of `pixelSize`.
  static constexpr float backdropScale = 1.45f;

  WorldTextRenderer(Batch2D& batch, TextCache& text);
  // Returns how many labels were drawn.
  int draw(World& world, const CameraView& view, int width, int height);

 private:
  Batch2D& batch_;
  TextCache& text_;
  GlTexture disc_;  // white, its edge smoothed
};

}  // namespace furtif::front
