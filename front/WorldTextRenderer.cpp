/*
 * Projects the position of each active, non-empty label to screen pixels and puts its rim,
 * backdrop and text there as rectangles in the batch. One white disc texture, made in the
 * constructor, serves every rim and backdrop and takes its colour from the label. Drawing does not
 * flush the batch itself.
 */
#include "front/WorldTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/WorldText.h"

namespace furtif::front {

namespace {

constexpr int discPixels = 64;
// The backdrop's rim, as a part of its radius.
constexpr float rimShare = 0.12f;

GlTexture makeDisc() {
  // All bytes start at 255, so the disc is white and the loop writes only alpha.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(discPixels) * discPixels * 4, 255);
  const float centre = discPixels * 0.5f;
  for (int y = 0; y < discPixels; ++y) {
    for (int x = 0; x < discPixels; ++x) {
      const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      // Alpha is 31.5 minus the distance, clamped: full up to 30.5, half at 31, none from 31.5,
      // which leaves the texture's border transparent.
      const float coverage = std::clamp(centre - 1.0f - d + 0.5f, 0.0f, 1.0f);
      pixels[(static_cast<std::size_t>(y) * discPixels + x) * 4 + 3] = static_cast<unsigned char>(std::lround(coverage * 255));
    }
  }
  return uploadTexture(discPixels, discPixels, pixels.data(), true);
}

}  // namespace

WorldTextRenderer::WorldTextRenderer(Batch2D& batch, TextCache& text) : batch_(batch), text_(text), disc_(makeDisc()) {}

int WorldTextRenderer::draw(World& world, const CameraView& view, int width, int height) {
  int drawn = 0;
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    const WorldText* label = object->getComponent<WorldText>();
    if (!label || !label->enabled() || label->text.empty()) continue;
    const glm::vec4 clip = view.viewProjection * glm::vec4(object->transform().position(), 1.0f);
    // At or behind the camera's plane the division below would fail or mirror the point; written
    // this way, the test rejects NaN too.
    if (!(clip.w > 0.0f)) continue;
    // Maps -1..1 to pixels: 0.5 on a width of 1280 gives 960.
    const Vector2 at = Vector2((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width),
                               (clip.y / clip.w + 1.0f) * 0.5f * static_cast<float>(height)) +
                       label->screenOffset;
    const float size = std::clamp(label->pixelSize, 1.0f, WorldText::largestPixelSize);
    if (label->backdrop.a > 0.0f) {
      const float outer = size * backdropScale;
      // Size 20 gives an outer disc of 29 and an inner one of 25.52, so a rim about 1.7 pixels
      // wide shows around it.
      const float inner = outer * (1.0f - rimShare);
      if (label->rim.a > 0.0f) batch_.rect(at.x - outer * 0.5f, at.y - outer * 0.5f, outer, outer, label->rim, disc_.id());
      batch_.rect(at.x - inner * 0.5f, at.y - inner * 0.5f, inner, inner, label->backdrop, disc_.id());
    }
    if (const TextTexture* text = text_.render(label->text, static_cast<int>(std::lround(size)))) {
      const auto w = static_cast<float>(text->width);
      const auto h = static_cast<float>(text->height);
      batch_.rect(std::round(at.x - w * 0.5f), std::round(at.y - h * 0.5f), w, h, label->color, text->texture.id());
    }
    ++drawn;
  }
  return drawn;
}

}  // namespace furtif::front
