/*
 * Paints both badges once into a small texture on the CPU, then each frame builds one
 * camera-facing quad per marked watcher and draws them all together. The constructor needs a
 * current OpenGL context and leaves the atlas, the vertex layout and the shader ready for draw.
 * Badge order ties the two steps together: entry 0 of badges lies in the left half of the atlas,
 * which draw picks for Suspicious, and entry 1 in the right half.
 */
#include "front/AwarenessMarks.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/gtc/type_ptr.hpp>

namespace furtif::front {

namespace {

const char* markVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* markFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() { fragColor = texture(uAtlas, vUv); }
)";

constexpr int cell = 96;  // atlas pixels per badge; two badges side by side

// Colours run from 0 to 1; paintBadge turns them into bytes.
struct Badge {
  const char* glyph;
  std::array<float, 3> fill;
  std::array<float, 3> ink;
};
// Yellow "?" in dark ink, red "!" in white: told apart by shape and by colour.
constexpr Badge badges[2] = {{"?", {1.0f, 0.82f, 0.15f}, {0.1f, 0.1f, 0.1f}},
                             {"!", {0.92f, 0.16f, 0.1f}, {1.0f, 1.0f, 1.0f}}};

// A disc with a dark rim, its glyph's coverage mixed in, into `pixels` (rows from the top).
void paintBadge(std::vector<unsigned char>& pixels, int column, const Badge& badge, const SDL_Surface* glyph) {
  const int width = 2 * cell;
  // With a cell of 96 the centre is 48, the disc's radius 44.16 and the rim 5.76 wide.
  const float centre = cell * 0.5f;
  const float radius = cell * 0.46f;
  const float rim = cell * 0.06f;
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      // Edges fade over one pixel: at d = 44.16 coverage is 0.5, and beyond 44.66 it is 0.
      const float coverage = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
      const float inside = std::clamp(radius - rim - d + 0.5f, 0.0f, 1.0f);
      std::array<float, 3> rgb{};
      for (int c = 0; c < 3; ++c) rgb[c] = badge.fill[c] * inside + 0.08f * (1.0f - inside);
      if (glyph) {
        // Centres the glyph; one larger than the cell gets a negative margin and is cropped on
        // both sides by the bounds test.
        const int gx = x - (cell - glyph->w) / 2;
        const int gy = y - (cell - glyph->h) / 2;
        if (gx >= 0 && gy >= 0 && gx < glyph->w && gy < glyph->h) {
          const auto* row = static_cast<const unsigned char*>(glyph->pixels) + gy * glyph->pitch;
          // Byte 3 is alpha in RGBA32, and the factor inside keeps ink off the rim.
          const float ink = row[gx * 4 + 3] / 255.0f * inside;
          for (int c = 0; c < 3; ++c) rgb[c] = rgb[c] * (1.0f - ink) + badge.ink[c] * ink;
        }
      }
      // Rows span both badges: column 1, y = 2, x = 0 starts at byte (2 * 192 + 96) * 4 = 1920.
      unsigned char* out = &pixels[(static_cast<std::size_t>(y) * width + column * cell + x) * 4];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255));
      out[3] = static_cast<unsigned char>(std::lround(coverage * 255));
    }
  }
}

GlTexture makeAtlas() {
  if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  TTF_Font* font = TTF_OpenFont(FURTIF_FONT_FILE, cell * 7 / 10);
  if (!font) {
    TTF_Quit();
    throw std::runtime_error(std::string("cannot open the font '") + FURTIF_FONT_FILE + "': " + TTF_GetError());
  }
  TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(2 * cell) * cell * 4, 0);
  for (int i = 0; i < 2; ++i) {
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, badges[i].glyph, SDL_Color{255, 255, 255, 255});
    // RGBA32 fixes the byte order that paintBadge reads; if rendering or converting fails, the
    // badge is painted without its glyph.
    SDL_Surface* glyph = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    paintBadge(pixels, i, badges[i], glyph);
    if (glyph) SDL_FreeSurface(glyph);
  }
  TTF_CloseFont(font);
  TTF_Quit();
  return uploadTexture(2 * cell, cell, pixels.data(), true);
}

}  // namespace

AwarenessMarks::AwarenessMarks() : program_("marks", markVertex, markFragment), atlas_(makeAtlas()) {
  vao_ = makeVertexArray();
  buffer_ = makeBuffer();
  glBindVertexArray(vao_.id());
  // The buffer must be bound before the attribute calls, which store it in the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
}

int AwarenessMarks::draw(std::span<const Watcher> watchers, const CameraView& view, int screenHeight) {
  vertices_.clear();
  // World size of a badge that stays badgePixels tall: with halfHeight 10 and 680 pixels it is 34
  // * 20 / 680 = 1 unit.
  const float size = badgePixels * 2.0f * view.halfHeight / static_cast<float>(std::max(screenHeight, 1));
  int count = 0;
  for (const Watcher& watcher : watchers) {
    if (watcher.mark == AwarenessMark::None) continue;
    const float u0 = watcher.mark == AwarenessMark::Suspicious ? 0.0f : 0.5f;
    // Over the guard's head on the screen, lifted towards the camera so nothing stands over it.
    const Vector3 centre = watcher.position - view.forward * 2.0f + view.up * (size * 0.5f + 0.6f);
    const Vector3 r = view.right * (size * 0.5f);
    const Vector3 u = view.up * (size * 0.5f);
    // Two triangles; v is 1 at the bottom because the atlas stores its top row first.
    const std::array<std::pair<Vector3, glm::vec2>, 6> corners{{{centre - r - u, {u0, 1}},
                                                                {centre + r - u, {u0 + 0.5f, 1}},
                                                                {centre + r + u, {u0 + 0.5f, 0}},
                                                                {centre - r - u, {u0, 1}},
                                                                {centre + r + u, {u0 + 0.5f, 0}},
                                                                {centre - r + u, {u0, 0}}}};
    for (const auto& [p, uv] : corners) vertices_.insert(vertices_.end(), {p.x, p.y, p.z, uv.x, uv.y});
    ++count;
  }
  // With nothing to draw the GL state stays untouched.
  if (count == 0) return 0;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // The alpha channel has its own factors so that an opaque target stays opaque under soft edges.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  program_.use();
  glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniform1i(program_.uniform("uAtlas"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_.id());
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / 5));
  // Later drawing may count on depth testing, so it is turned back on.
  glEnable(GL_DEPTH_TEST);
  return count;
}

}  // namespace furtif::front
