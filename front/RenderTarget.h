// The offscreen picture every frame is drawn into: colour and depth of the drawable's size.
// It is copied to the window afterwards, and screenshots read it, so they work for hidden
// windows too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "front/Gl.h"

namespace furtif::front {

class RenderTarget {
 public:
  // Reallocates when the size changes; sizes below 1 become 1.
  void resize(int width, int height);
  void bind() const;
  // Copies the picture to the window's framebuffer.
  void present(int windowWidth, int windowHeight) const;
  int width() const { return width_; }
  int height() const { return height_; }

  // RGBA rows from the top, as image files store them.
  std::vector<std::uint8_t> readPixels() const;
  // Throws std::runtime_error naming the file when it cannot be written.
  void writePng(const std::filesystem::path& file) const;

 private:
  GlFramebuffer framebuffer_;
  GlTexture color_;
  GlRenderbuffer depth_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace furtif::front
