// Where a frame is drawn: straight into the window's back buffer, or into an offscreen picture
// (colour and depth of the drawable's size) that screenshots and tests read and that hidden
// windows need. An offscreen picture is copied to a visible window afterwards; on a software
// renderer that copy costs a couple of milliseconds, so visible windows draw straight.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "front/Gl.h"

namespace furtif::front {

class RenderTarget {
 public:
  explicit RenderTarget(bool offscreen) : offscreen_(offscreen) {}
  bool offscreen() const { return offscreen_; }
  // Reallocates when the size changes; sizes below 1 become 1.
  void resize(int width, int height);
  void bind() const;
  // Copies an offscreen picture to the window's framebuffer; nothing to do when drawing straight.
  void present(int windowWidth, int windowHeight) const;
  int width() const { return width_; }
  int height() const { return height_; }

  // RGBA rows from the top, as image files store them. Offscreen only (a window's back buffer
  // is gone once swapped); empty otherwise.
  std::vector<std::uint8_t> readPixels() const;
  // Throws std::runtime_error naming the file when it cannot be written.
  void writePng(const std::filesystem::path& file) const;

 private:
  GlFramebuffer framebuffer_;
  GlTexture color_;
  GlRenderbuffer depth_;
  int width_ = 0;
  int height_ = 0;
  bool offscreen_;
};

}  // namespace furtif::front
