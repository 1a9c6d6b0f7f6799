/*
 * Collects quads as plain triangles in a CPU-side vector and sends them to one streaming vertex
 * buffer in as few draw calls as the texture order allows. A frame starts with begin, which fixes
 * the screen size, then quad and rect append vertices, and flush draws whatever is pending. The
 * caller must flush after the last quad, since nothing else here draws it.
 */
#include "front/Batch2D.h"

namespace furtif::front {

namespace {

// Maps pixels to clip space: on an 800-pixel-wide screen x = 200 gives 200 / 800 * 2 - 1 = -0.5.
const char* vertexSource = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* fragmentSource = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

constexpr int floatsPerVertex = 8;

}  // namespace

Batch2D::Batch2D() : program_("2d", vertexSource, fragmentSource) {
  // The shader always multiplies by a texture sample, so a single white texel lets untextured
  // quads keep their own colour.
  const unsigned char white[4] = {255, 255, 255, 255};
  white_ = uploadTexture(1, 1, white, false);
  vao_ = makeVertexArray();
  buffer_ = makeBuffer();
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  const GLsizei stride = floatsPerVertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
}

void Batch2D::begin(int width, int height) {
  vertices_.clear();
  texture_ = 0;
  // The vertex shader divides by the size, so a zero-sized window must not reach it.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  drawCalls_ = 0;
}

void Batch2D::quad(const std::array<Vector2, 4>& corners, Color color, GLuint texture, const QuadUv& uv) {
  // Pending quads must be drawn with the old texture before it is replaced; this also keeps
  // overlapping quads in the order they were added.
  if (texture != texture_) {
    flush();
    texture_ = texture;
  }
  for (int i : {0, 1, 2, 0, 2, 3}) {
    vertices_.insert(vertices_.end(), {corners[i].x, corners[i].y, uv[i].x, uv[i].y, color.r, color.g, color.b, color.a});
  }
}

void Batch2D::rect(float x, float y, float width, float height, Color color, GLuint texture, const QuadUv& uv) {
  quad({Vector2{x, y}, Vector2{x, y + height}, Vector2{x + width, y + height}, Vector2{x + width, y}}, color, texture, uv);
}

void Batch2D::flush() {
  if (vertices_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that translucent quads leave an opaque target opaque: 0.5 over 1
  // gives 0.5 + 1 * 0.5 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program_.use();
  glUniform2f(program_.uniform("uScreen"), static_cast<float>(width_), static_cast<float>(height_));
  glUniform1i(program_.uniform("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_ ? texture_ : white_.id());
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  // Capacity counts floats, not bytes. One quad is 48 floats, so a first flush of one quad
  // reserves 96.
  if (vertices_.size() > capacity_) {
    capacity_ = vertices_.size() * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(float)), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / floatsPerVertex));
  glBindVertexArray(0);
  vertices_.clear();
  ++drawCalls_;
}

}  // namespace furtif::front
