// The F3 overlay: collider outlines, navigation-mesh edges and every component's debug shapes
// (World::drawGizmos), drawn as lines over the scene with the scene camera.
#pragma once

#include "front/CameraView.h"
#include "front/Gl.h"
#include "platform/DebugDraw.h"
#include "platform/World.h"

namespace furtif::front {

class DebugOverlay {
 public:
  DebugOverlay();
  // Gathers this frame's lines from the world and its physics and navigation services.
  const DebugDraw& gather(World& world);
  // Draws what gather found, over whatever is in the framebuffer.
  void draw(const CameraView& view);
  std::size_t lineCount() const { return lines_.lines().size(); }

 private:
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer buffer_;
  DebugDraw lines_;
  std::vector<float> vertices_;
};

}  // namespace furtif::front
