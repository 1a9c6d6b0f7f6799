/*
 * Collects flat transparent triangles on the CPU, draws them into a half-resolution texture and
 * lays that texture over the scene. A frame runs clear, then add for each mesh, then draw. A mesh
 * goes first to addFan, which rewrites cone-like strips as a fan with an outline, and otherwise is
 * copied with repeated vertices welded. The parts share one vertex and index list and one height
 * range, low_ to high_, which fits checks before anything is kept. Colours stay premultiplied from
 * pack through both blends.
 */
#include "front/GroundLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/type_ptr.hpp>

#include "front/VertexColorShader.h"

namespace furtif::front {

namespace {

// The quad carries no texture coordinates: the fragment shader finds its texel from the pixel's
// place on screen. The position matters only for which pixels are covered and for their depth.
const char* compositeVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";

// The layer holds colours premultiplied by alpha.
const char* compositeFragment = R"(
uniform sampler2D uLayer;
uniform vec2 uScreen;
out vec4 fragColor;
void main() { fragColor = texture(uLayer, gl_FragCoord.xy / uScreen); }
)";

std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The bytes lie in memory as r, g, b, a, the order the vertex attribute reads, whatever the
// machine's byte order. Red 1, green 0.5, blue 0 at alpha 0.5 becomes 128, 64, 0, 128.
std::uint32_t pack(Color c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  const std::uint8_t bytes[4] = {unorm(c.r * a), unorm(c.g * a), unorm(c.b * a), unorm(a)};
  std::uint32_t packed = 0;
  std::memcpy(&packed, bytes, 4);
  return packed;
}

// The straight colour of a packed premultiplied one.
Color unpack(std::uint32_t packed) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &packed, 4);
  const float a = bytes[3] / 255.0f;
  // A fully transparent colour has lost its tint, and dividing by its alpha would give no number.
  if (a <= 0.0f) return Color(0.0f);
  return {bytes[0] / 255.0f / a, bytes[1] / 255.0f / a, bytes[2] / 255.0f / a, a};
}

// Screen pixels across a fan's outline.
constexpr float outlinePixels = 2.0f;

// Exact comparison is enough: equal points put through the same matrix come out equal.
bool samePosition(const float* a, const Vector3& b) { return a[0] == b.x && a[1] == b.y && a[2] == b.z; }

// Vertices a mesh repeats within this many of the previous ones are sent once: neighbouring
// quads of a fan share their edge's two points.
constexpr std::size_t weldWindow = 4;

}  // namespace

GroundLayer::GroundLayer()
    : fill_("ground layer", vertex_color_shader::vertex, vertex_color_shader::fragment), composite_("ground layer composite", compositeVertex, compositeFragment) {
  vao_ = makeVertexArray();
  vertices_ = makeBuffer();
  indexBuffer_ = makeBuffer();
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  // GL_TRUE maps the bytes 0 to 255 onto 0 to 1 in the shader.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, rgba)));
  // The index buffer binding is stored in the vertex array, so this must happen while vao_ is
  // bound; upload relies on it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.id());
  glBindVertexArray(0);

  quadVao_ = makeVertexArray();
  quadBuffer_ = makeBuffer();
  glBindVertexArray(quadVao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_.id());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glBindVertexArray(0);
}

void GroundLayer::clear(const CameraView& view, int screenHeight) {
  vertexData_.clear();
  indices_.clear();
  // A quarter of a layer pixel in world units. With a half height of 10 and 1000 screen rows, a
  // screen pixel is 0.02, a layer pixel 0.04 and the tolerance 0.01. The height range needs no
  // reset, since fits and extendHeight ignore it while the layer is empty.
  tolerance_ = 0.25f * static_cast<float>(resolutionDivisor) * 2.0f * view.halfHeight / static_cast<float>(std::max(screenHeight, 1));
}

void GroundLayer::pushVertex(Vector3 p, std::uint32_t rgba) {
  Vertex v{p.x, p.y, p.z, {}};
  std::memcpy(v.rgba, &rgba, 4);
  vertexData_.push_back(v);
}

// Nothing is appended before the shape is accepted, so add can fall back to a plain copy after
// false. The indices must already be range-checked, as they are used here directly.
bool GroundLayer::addFan(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices, const glm::mat4& model,
                         std::uint32_t rgba) {
  if (indices.size() < 6 || indices.size() % 6 != 0) return false;
  const std::size_t quads = indices.size() / 6;
  near_.clear();
  far_.clear();
  for (std::size_t k = 0; k < quads; ++k) {
    const std::uint32_t* q = &indices[6 * k];
    // Each quad must read a, b, c, c, d, a, with a and d on the inner side and b and c on the
    // outer. For 0 1 2 2 3 0, the near points are 0 and 3 and the far points 1 and 2; the next
    // quad must start at the positions of 3 and 2. Positions are compared, not indices, so
    // unshared vertices pass too.
    if (q[3] != q[2] || q[5] != q[0]) return false;
    if (k == 0) {
      near_.push_back(vertices[q[0]]);
      far_.push_back(vertices[q[1]]);
    } else if (vertices[q[0]] != near_.back() || vertices[q[1]] != far_.back()) {
      return false;
    }
    near_.push_back(vertices[q[4]]);
    far_.push_back(vertices[q[2]]);
  }
  // The inner side collapses to its average point, which is acceptable only while every near point
  // lies close to it. This is measured in the mesh's own space, before the model matrix is
  // applied.
  Vector3 apex(0.0f);
  for (const Vector3& p : near_) apex += p;
  apex /= static_cast<float>(near_.size());
  constexpr float innerDisc = 0.5f;  // about a character's footprint
  for (const Vector3& p : near_) {
    if (glm::distance(p, apex) > innerDisc) return false;
  }
  apex = Vector3(model * glm::vec4(apex, 1.0f));
  for (Vector3& p : far_) p = Vector3(model * glm::vec4(p, 1.0f));
  float low = apex.y;
  float high = apex.y;
  for (const Vector3& p : far_) {
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  if (!fits(low, high)) return true;  // taken: neither here nor anywhere else
  // Must come before the indices are appended: extendHeight starts a new range only while empty()
  // is true, and that looks at indices_.
  extendHeight(low, high);
  const auto centre = static_cast<std::uint32_t>(vertexData_.size());
  pushVertex(apex, rgba);
  pushVertex(far_[0], rgba);
  outline_.assign({apex, far_[0]});
  // Far points that lie in line (a wall) or nearly so (an arc) within the tolerance are merged.
  std::size_t anchor = 0;
  // Seen from above, the cross product divided by the chord's length is a point's distance from
  // the chord: for a chord (4, 0) and a point (2, 0.01) it is 0.04 / 4 = 0.01. If both ends
  // coincide, the distance to that end is used. Heights are compared with the first point's.
  auto straight = [&](std::size_t from, std::size_t to) {
    const glm::vec2 a(far_[from].x, far_[from].z);
    const glm::vec2 d = glm::vec2(far_[to].x, far_[to].z) - a;
    const float length = glm::length(d);
    for (std::size_t m = from + 1; m < to; ++m) {
      const glm::vec2 p = glm::vec2(far_[m].x, far_[m].z) - a;
      const float off = length > 0.0f ? std::abs(d.x * p.y - d.y * p.x) / length : glm::length(p);
      if (off > tolerance_ || std::abs(far_[m].y - far_[from].y) > tolerance_) return false;
    }
    return true;
  };
  // Every extension tests all the points in between again, so the cap keeps long straight runs
  // from costing quadratic time.
  constexpr std::size_t longestRun = 32;
  while (anchor + 1 < far_.size()) {
    std::size_t end = anchor + 1;
    while (end + 1 < far_.size() && end + 1 - anchor <= longestRun && straight(anchor, end + 1)) ++end;
    // The last vertex pushed is the previous rim point, so neighbouring triangles share it. With
    // five far points of which 0 to 3 are in line, the result is two triangles, ending at points 3
    // and 4.
    const auto from = static_cast<std::uint32_t>(vertexData_.size() - 1);
    pushVertex(far_[end], rgba);
    outline_.push_back(far_[end]);
    indices_.insert(indices_.end(), {centre, from, from + 1});
    anchor = end;
  }
  // The outline, a thin line in a lighter tint of the fan's colour.
  outline_.push_back(apex);
  const Color fill = unpack(rgba);
  // Each channel moves toward white, 0 to 0.3 while 1 stays 1; the alpha is fixed whatever the
  // fill's own.
  const Color tint{fill.r * 0.7f + 0.3f, fill.g * 0.7f + 0.3f, fill.b * 0.7f + 0.3f, 0.7f};
  // Four tolerances make a layer pixel, and dividing by the divisor gives a screen pixel. A
  // tolerance of 0.01 yields 2 * 0.04 / 2 = 0.04, two screen pixels of 0.02.
  addOutline(outline_, outlinePixels * tolerance_ * 4.0f / static_cast<float>(resolutionDivisor), tint);
  return true;
}

void GroundLayer::addOutline(std::span<const Vector3> points, float width, Color color) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) addStrip(points[i], points[i + 1], width, color);
}

// Tests the range as it would become, without changing it. With the layer spanning 0 to 0.1, a
// mesh at 0.55 is refused because the total would exceed 0.5.
bool GroundLayer::fits(float low, float high) const {
  if (empty()) return high - low <= flatness;
  return std::max(high, high_) - std::min(low, low_) <= flatness;
}

void GroundLayer::extendHeight(float low, float high) {
  if (empty()) {
    low_ = low;
    high_ = high;
    return;
  }
  low_ = std::min(low_, low);
  high_ = std::max(high_, high);
}

bool GroundLayer::add(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices, const glm::mat4& model,
                      Color color) {
  // Nothing visible to draw counts as handled, so the caller gets true.
  if (indices.size() < 3 || color.a <= 0.0f) return true;
  // This must precede addFan and the remapping below, which both index without checks.
  for (std::uint32_t index : indices) {
    if (index >= vertices.size()) return false;
  }
  const std::uint32_t rgba = pack(color);
  if (addFan(vertices, indices, model, rgba)) return true;
  const std::size_t start = vertexData_.size();
  remap_.resize(vertices.size());
  float low = std::numeric_limits<float>::max();
  float high = std::numeric_limits<float>::lowest();
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 p = Vector3(model * glm::vec4(vertices[i], 1.0f));
    low = std::min(low, p.y);
    high = std::max(high, p.y);
    std::size_t match = vertexData_.size();
    // The search stops at this mesh's first vertex, so a point is never welded to another mesh's
    // vertex, which may have another colour.
    for (std::size_t back = 1; back <= weldWindow && vertexData_.size() >= start + back; ++back) {
      const Vertex& earlier = vertexData_[vertexData_.size() - back];
      if (samePosition(&earlier.x, p)) {
        match = vertexData_.size() - back;
        break;
      }
    }
    if (match == vertexData_.size()) {
      Vertex v{p.x, p.y, p.z, {}};
      std::memcpy(v.rgba, &rgba, 4);
      vertexData_.push_back(v);
    }
    remap_[i] = static_cast<std::uint32_t>(match);
  }
  if (!fits(low, high)) {
    // Drops the vertices already appended; the indices have not been touched yet, so the layer is
    // as before.
    vertexData_.resize(start);
    return false;
  }
  extendHeight(low, high);
  const std::size_t first = indices_.size();
  // Rounds down to whole triangles: 7 indices contribute 6.
  indices_.resize(first + indices.size() / 3 * 3);
  for (std::size_t i = 0; first + i < indices_.size(); ++i) indices_[first + i] = remap_[indices[i]];
  return true;
}

void GroundLayer::addStrip(Vector3 a, Vector3 b, float width, Color color) {
  Vector3 along = b - a;
  along.y = 0.0f;
  const float length = glm::length(along);
  if (length <= 0.0f || width <= 0.0f || color.a <= 0.0f || !fits(std::min(a.y, b.y), std::max(a.y, b.y))) return;
  // Half the width, at right angles to the segment in the ground plane: along (4, 0, 0) with width
  // 0.04 gives (0, 0, 0.02). Each end keeps its own height.
  const Vector3 side = Vector3(-along.z, 0.0f, along.x) / length * (width * 0.5f);
  const std::uint32_t rgba = pack(color);
  const auto base = static_cast<std::uint32_t>(vertexData_.size());
  for (const Vector3& p : {a - side, a + side, b + side, b - side}) {
    Vertex v{p.x, p.y, p.z, {}};
    std::memcpy(v.rgba, &rgba, 4);
    vertexData_.push_back(v);
  }
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
  extendHeight(std::min(a.y, b.y), std::max(a.y, b.y));
}

void GroundLayer::resize(int width, int height) {
  // Rounds up so an odd size is fully covered, 1281 giving 641, and never falls to zero.
  const int w = std::max((width + resolutionDivisor - 1) / resolutionDivisor, 1);
  const int h = std::max((height + resolutionDivisor - 1) / resolutionDivisor, 1);
  if (framebuffer_ && w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  if (!framebuffer_) {
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    framebuffer_ = GlFramebuffer(id);
  }
  // Null pixels only reserve storage. The assignment deletes the old texture, so the new one must
  // be attached again below.
  texture_ = uploadTexture(w, h, nullptr, true);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.id(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) throw GlError("the ground layer is incomplete");
}

// The buffers grow and are then refilled in place, frame after frame.
void GroundLayer::upload() {
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.id());
  const std::size_t vertexBytes = vertexData_.size() * sizeof(Vertex);
  if (vertexBytes > vertexCapacity_) {
    // Growing by at least half avoids reallocating for every small increase: 1000 bytes needing
    // 1100 become 1500.
    vertexCapacity_ = std::max(vertexBytes, vertexCapacity_ * 3 / 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertexData_.data());
  const std::size_t indexBytes = indices_.size() * sizeof(std::uint32_t);
  if (indexBytes > indexCapacity_) {
    indexCapacity_ = std::max(indexBytes, indexCapacity_ * 3 / 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity_), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), indices_.data());
}

void GroundLayer::draw(GLuint target, const CameraView& view, int width, int height) {
  resize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  glViewport(0, 0, width_, height_);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // With premultiplied colours the source is added as it is. Alpha accumulates the same way, two
  // layers of 0.5 giving 0.75, so the texture is itself premultiplied and the composite can keep
  // this blend function.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  fill_.use();
  glUniformMatrix4fv(fill_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  upload();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);

  // Laid over the scene as the view's rectangle on the layer's plane, depth-tested.
  std::array<Vector3, 4> corners;
  const std::array<glm::vec2, 4> signs{glm::vec2{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Vector3 origin =
        view.position + view.right * (signs[i].x * view.halfWidth) + view.up * (signs[i].y * view.halfHeight);
    // Follows the view direction from the view rectangle's corner to height high_: from y 10 to 0
    // with forward.y -0.5 takes 20 units. The view must not be horizontal, or this divides by
    // zero.
    corners[i] = origin + view.forward * ((high_ - origin.y) / view.forward.y);
  }
  const float quad[] = {corners[0].x, corners[0].y, corners[0].z, corners[1].x, corners[1].y, corners[1].z,
                        corners[2].x, corners[2].y, corners[2].z, corners[0].x, corners[0].y, corners[0].z,
                        corners[2].x, corners[2].y, corners[2].z, corners[3].x, corners[3].y, corners[3].z};
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  // Only the screen rectangle that holds something is laid over: a pass over the whole screen
  // costs a software rasteriser a texture read per pixel.
  glm::vec2 low(std::numeric_limits<float>::max());
  glm::vec2 high(std::numeric_limits<float>::lowest());
  for (const Vertex& v : vertexData_) {
    const glm::vec4 clip = view.viewProjection * glm::vec4(v.x, v.y, v.z, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    low = glm::min(low, ndc);
    high = glm::max(high, ndc);
  }
  const auto toPixel = [](float ndc, int size) { return (std::clamp(ndc, -1.0f, 1.0f) * 0.5f + 0.5f) * static_cast<float>(size); };
  // The margin leaves room for filtering across layer pixels, each two screen pixels wide. At
  // width 1000, -0.5 to 0.5 maps to 250 to 750 and widens to 248 to 752.
  const int x0 = static_cast<int>(std::floor(toPixel(low.x, width))) - 2;
  const int y0 = static_cast<int>(std::floor(toPixel(low.y, height))) - 2;
  const int x1 = static_cast<int>(std::ceil(toPixel(high.x, width))) + 2;
  const int y1 = static_cast<int>(std::ceil(toPixel(high.y, height))) + 2;
  glEnable(GL_SCISSOR_TEST);
  // GL rejects a negative scissor size, hence the clamps.
  glScissor(std::max(x0, 0), std::max(y0, 0), std::max(x1 - std::max(x0, 0), 0), std::max(y1 - std::max(y0, 0), 0));
  composite_.use();
  glUniformMatrix4fv(composite_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniform2f(composite_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
  glUniform1i(composite_.uniform("uLayer"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_.id());
  glBindVertexArray(quadVao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  // Leaves scissoring off and straight-alpha blending set; depth testing stays on, while depth
  // writes and face culling stay off for whatever is drawn next.
  glDisable(GL_SCISSOR_TEST);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace furtif::front
