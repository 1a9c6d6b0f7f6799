/*
 * Turns the frame's UI elements into plain or textured rectangles in the 2D batch. Elements are
 * drawn in the order collectUi gives, the open drop-down's list goes over them, and the batch is
 * flushed last. Labels and list entries share drawLabel, which takes its textures from the text
 * cache. Sprite textures are loaded on first use and kept as long as the renderer.
 */
#include "front/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>

namespace furtif::front {

void UiRenderer::draw(World& world, const std::optional<OpenList>& openList) {
  for (const UiElement& element : collectUi(world)) {
    Graphic* graphic = element.graphic.get();
    // An element with only a control catches taps but has nothing to draw.
    if (!graphic) continue;
    if (auto* image = dynamic_cast<Image*>(graphic)) drawImage(*image, element);
    else if (auto* text = dynamic_cast<Text*>(graphic)) drawText(*text, element);
  }
  // drawList dereferences the drop-down, so a list whose drop-down is gone must be skipped here.
  if (openList && openList->dropdown) drawList(*openList);
  batch_.flush();
}

GLuint UiRenderer::spriteTexture(const SpriteRef& sprite) {
  // The entry is added before loading, so a file that fails is remembered and not read again every
  // frame.
  auto [it, added] = sprites_.try_emplace(sprite.get());
  SpriteTexture& entry = it->second;
  if (added) {
    entry.sprite = sprite;
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 makes stb_image return RGBA whatever the file holds; `channels` receives the
    // file's own count.
    unsigned char* pixels = stbi_load(sprite->file.string().c_str(), &width, &height, &channels, 4);
    if (pixels) {
      entry.texture = uploadTexture(width, height, pixels);
      stbi_image_free(pixels);
    } else {
      entry.failed = true;  // drawn as a plain rectangle; the catalogue already vouched for the file
    }
  }
  return entry.failed ? 0 : entry.texture.id();
}

void UiRenderer::drawImage(const Image& image, const UiElement& element) {
  const Color color = image.drawnColor();
  if (color.a <= 0.0f) return;
  Rect r = element.screenRect;
  if (!image.sprite) {
    batch_.rect(r.x, r.y, r.width, r.height, color);
    return;
  }
  const GLuint texture = spriteTexture(image.sprite);
  const Vector2 size = image.sprite->size;
  if (image.preserveAspect && size.x > 0.0f && size.y > 0.0f && r.width > 0.0f && r.height > 0.0f) {
    // The smaller ratio fits both sides: a 200x100 sprite in a 100x100 rectangle scales by 0.5 to
    // 100x50 and is centred 25 above the bottom.
    const float scale = std::min(r.width / size.x, r.height / size.y);
    const Vector2 fitted = size * scale;
    r = {r.x + (r.width - fitted.x) * 0.5f, r.y + (r.height - fitted.y) * 0.5f, fitted.x, fitted.y};
  }
  batch_.rect(r.x, r.y, r.width, r.height, color, texture);
}

void UiRenderer::drawText(const Text& text, const UiElement& element) {
  const Color color = text.drawnColor();
  if (color.a <= 0.0f || text.text.empty()) return;
  // Font sizes are in canvas units: 14 at 1.5 pixels per unit becomes 21.
  const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * element.pixelsPerUnit));
  drawLabel(text.text, element.screenRect, pixelSize, text.alignment, color);
}

void UiRenderer::drawLabel(const std::string& label, Rect rect, int pixelSize, TextAnchor alignment, Color color) {
  if (pixelSize <= 0) return;
  const int wrap = rect.width >= 1.0f ? static_cast<int>(rect.width) : 0;
  const TextTexture* texture = text_.render(label, pixelSize, wrap);
  if (!texture) return;
  const auto anchor = static_cast<int>(alignment);
  // The anchor counts row by row: 5 gives column 2 and row 1, so right and middle.
  const int column = std::clamp(anchor, 0, 8) % 3;  // 0 left, 1 centre, 2 right
  const int row = std::clamp(anchor, 0, 8) / 3;     // 0 upper, 1 middle, 2 lower
  const auto w = static_cast<float>(texture->width);
  const auto h = static_cast<float>(texture->height);
  const float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - w) * 0.5f : rect.x + rect.width - w;
  // With y pointing up, the upper row hangs from the rectangle's top edge; text taller than the
  // rectangle then spills out below.
  const float y = row == 0 ? rect.y + rect.height - h : row == 1 ? rect.y + (rect.height - h) * 0.5f : rect.y;
  // Whole pixels keep the glyphs sharp.
  batch_.rect(std::round(x), std::round(y), w, h, color, texture->texture.id());
}

void UiRenderer::drawList(const OpenList& list) {
  const Dropdown& dropdown = *list.dropdown;
  const Text* caption = dropdown.captionText.get();
  const int fontSize = caption ? caption->fontSize : 14;
  const int pixelSize = static_cast<int>(std::lround(static_cast<float>(fontSize) * list.pixelsPerUnit));
  // The entries were laid out when the list opened; the second bound guards the index if the
  // options have shrunk since.
  for (std::size_t i = 0; i < list.entries.size() && i < dropdown.options.size(); ++i) {
    const Rect& r = list.entries[i];
    const bool chosen = static_cast<int>(i) == dropdown.value();
    batch_.rect(r.x, r.y, r.width, r.height, chosen ? Color(0.82f, 0.86f, 0.95f, 1.0f) : Color(0.97f, 0.97f, 0.97f, 1.0f));
    batch_.rect(r.x, r.y, r.width, 1.0f, Color(0.6f, 0.6f, 0.6f, 1.0f));
    // 8 pixels of margin on each side. The floor of 1 keeps a wrap width for very narrow lists:
    // width 10 would otherwise give -6.
    const Rect inset{r.x + 8.0f, r.y, std::max(r.width - 16.0f, 1.0f), r.height};
    drawLabel(dropdown.options[i].text, inset, pixelSize, TextAnchor::MiddleLeft, Color(0.1f, 0.1f, 0.1f, 1.0f));
  }
}

}  // namespace furtif::front
