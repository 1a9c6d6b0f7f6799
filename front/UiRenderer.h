// Draws the UI model over the scene: images (sprites decoded from PNG with stb_image, tinted,
// faded, optionally letterboxed), text labels (SDL2_ttf), and an open drop-down's list.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "front/Batch2D.h"
#include "front/Gl.h"
#include "front/TextCache.h"
#include "front/UiElements.h"
#include "front/UiPointer.h"

namespace furtif::front {

class UiRenderer {
 public:
  UiRenderer(Batch2D& batch, TextCache& text) : batch_(batch), text_(text) {}
  void draw(World& world, const std::optional<OpenList>& openList);
  std::size_t spriteTextures() const { return sprites_.size(); }

 private:
  struct SpriteTexture {
    SpriteRef sprite;  // keeps the key alive
    GlTexture texture;
    bool failed = false;
  };

  void drawImage(const Image& image, const UiElement& element);
  void drawText(const Text& text, const UiElement& element);
  void drawLabel(const std::string& label, Rect rect, int pixelSize, TextAnchor alignment, Color color);
  void drawList(const OpenList& list);
  GLuint spriteTexture(const SpriteRef& sprite);

  Batch2D& batch_;
  TextCache& text_;
  std::map<const Sprite*, SpriteTexture> sprites_;
};

}  // namespace furtif::front
