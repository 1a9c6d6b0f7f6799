// Transparent triangles that lie flat on the ground under a camera that looks down (view cones
// and whatever else components draw on the floor). They are gathered on the CPU into one reused buffer, drawn
// in one call, without a depth test, into a layer of half the screen's resolution, and that
// layer is laid over the scene as a plane at their height with the depth test on, so whatever
// stands above them still hides them.
//
// Why: a software rasteriser pays per pixel and per partly covered block, and a view cone is a
// hundred long thin triangles. Half the resolution quarters the pixels and halves the blocks
// along each edge; colours are lit once per mesh on the CPU, so the pixel work is one blend;
// vertices that neighbouring quads repeat are sent once; a strip of quads around a small inner
// side (a view cone) is drawn as a fan, its far points merged where they lie in line, and
// outlined with a thin lighter line, so it reads on light and dark floors.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "front/CameraView.h"
#include "front/Gl.h"
#include "platform/Math.h"

namespace furtif::front {

class GroundLayer {
 public:
  // The triangles of all the meshes in the layer lie within this height of one another.
  static constexpr float flatness = 0.5f;
  // The layer's pixels per screen pixel, along each axis.
  static constexpr int resolutionDivisor = 2;

  GroundLayer();
  // Empties the layer for a frame seen through `view` on a screen `screenHeight` pixels high.
  void clear(const CameraView& view, int screenHeight);
  // Adds `indices` over `vertices` placed by `model` in `color` (straight alpha, already lit).
  // False, adding nothing, when an index is out of range or the mesh would not lie flat with
  // what the layer holds.
  bool add(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices, const glm::mat4& model,
           Color color);
  bool empty() const { return indices_.empty(); }
  std::size_t triangles() const { return indices_.size() / 3; }

  // Blends the layer into its texture, then lays it over `target` (bound afterwards). Two calls.
  void draw(GLuint target, const CameraView& view, int width, int height);

 private:
  struct Vertex {
    float x, y, z;
    std::uint8_t rgba[4];  // premultiplied by alpha
  };
  void resize(int width, int height);
  bool fits(float low, float high) const;
  // A strip of quads (a, b, c, c, d, a) whose neighbours share a side and whose inner side fits
  // in a small disc, as a view cone is: drawn as a fan from that disc's centre. False if the
  // mesh is not such a strip.
  bool addFan(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices, const glm::mat4& model,
              std::uint32_t rgba);
  // A line along the polyline `points`, `width` wide.
  void addOutline(std::span<const Vector3> points, float width, Color color);
  // A flat strip from `a` to `b`, `width` wide.
  void addStrip(Vector3 a, Vector3 b, float width, Color color);
  void pushVertex(Vector3 p, std::uint32_t rgba);
  void extendHeight(float low, float high);
  void upload();

  GlProgram fill_;
  GlProgram composite_;
  GlVertexArray vao_;
  GlBuffer vertices_;
  GlBuffer indexBuffer_;
  std::size_t vertexCapacity_ = 0;
  std::size_t indexCapacity_ = 0;
  GlVertexArray quadVao_;
  GlBuffer quadBuffer_;
  GlFramebuffer framebuffer_;
  GlTexture texture_;
  int width_ = 0;
  int height_ = 0;
  std::vector<Vertex> vertexData_;
  std::vector<std::uint32_t> indices_;
  std::vector<std::uint32_t> remap_;
  std::vector<Vector3> near_;
  std::vector<Vector3> far_;
  std::vector<Vector3> outline_;
  float tolerance_ = 0.01f;  // world units: a quarter of a layer pixel
  float low_ = 0.0f;
  float high_ = 0.0f;
};

}  // namespace furtif::front
