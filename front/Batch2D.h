// Textured, tinted quads in screen pixels (origin lower-left, y up), batched by texture and
// drawn over the scene with alpha blending. The UI, the ad card and the debug overlay's labels
// draw through it.
#pragma once

#include <array>
#include <vector>

#include "front/Gl.h"
#include "platform/Math.h"

namespace furtif::front {

// Texture coordinates of a quad's corners: lower-left, upper-left, upper-right, lower-right.
using QuadUv = std::array<Vector2, 4>;
// A picture stored top row first, shown upright.
inline constexpr QuadUv uprightUv{Vector2{0, 1}, Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}};

class Batch2D {
 public:
  Batch2D();
  void begin(int width, int height);
  // Corners lower-left, upper-left, upper-right, lower-right. Texture 0 draws plain colour.
  void quad(const std::array<Vector2, 4>& corners, Color color, GLuint texture = 0, const QuadUv& uv = uprightUv);
  void rect(float x, float y, float width, float height, Color color, GLuint texture = 0,
            const QuadUv& uv = uprightUv);
  // Draws what is pending; also called by begin and on texture changes.
  void flush();
  int drawCalls() const { return drawCalls_; }

 private:
  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer buffer_;
  GlTexture white_;
  std::vector<float> vertices_;  // x, y, u, v, r, g, b, a
  GLuint texture_ = 0;
  int width_ = 1;
  int height_ = 1;
  int drawCalls_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace furtif::front
