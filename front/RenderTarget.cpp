/*
 * Manages the surface a frame is drawn on and turns an offscreen one into a PNG. A frame goes
 * through resize, bind, the drawing itself and then present; reading back or saving works from the
 * finished picture. The offscreen flag decides each step: without it resize only records the size,
 * bind selects framebuffer 0 and present does nothing.
 */
#include "front/RenderTarget.h"

#include <algorithm>
#include <stdexcept>

#include <stb_image_write.h>

#include "engine/sim/OutputFile.h"

namespace furtif::front {

void RenderTarget::resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!offscreen_) {
    width_ = width;
    height_ = height;
    return;
  }
  // Repeated calls with an unchanged size keep the existing picture and its contents.
  if (framebuffer_ && width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  GLuint id = 0;
  if (!framebuffer_) {
    glGenFramebuffers(1, &id);
    framebuffer_ = GlFramebuffer(id);
    glGenRenderbuffers(1, &id);
    depth_ = GlRenderbuffer(id);
  }
  // A new size replaces the colour texture, so it has to be attached to the framebuffer again
  // below. The framebuffer and depth buffer keep their names; only the depth storage is
  // reallocated.
  color_ = uploadTexture(width, height, nullptr, false);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_.id(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    throw GlError("the offscreen framebuffer is incomplete");
  }
}

void RenderTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen_ ? framebuffer_.id() : 0);
  glViewport(0, 0, width_, height_);
}

void RenderTarget::present(int windowWidth, int windowHeight) const {
  if (!offscreen_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> RenderTarget::readPixels() const {
  if (!offscreen_) return {};
  std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<std::uint8_t> topDown(bottomUp.size());
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  // OpenGL returns the bottom row first, so rows are copied in reverse: with a height of 3, row 0
  // lands in row 2 and row 1 stays.
  for (int y = 0; y < height_; ++y) {
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * y), row,
                topDown.begin() + static_cast<std::ptrdiff_t>(row * (height_ - 1 - y)));
  }
  return topDown;
}

void RenderTarget::writePng(const std::filesystem::path& file) const {
  std::vector<std::uint8_t> pixels = readPixels();
  if (pixels.empty()) throw std::runtime_error("no picture to write to '" + file.string() + "' (the window draws straight)");
  // The picture is opaque; the alpha channel only carries blending leftovers.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  // The encoder delivers its bytes through the callback into this string, and the file is touched
  // only after encoding has succeeded.
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width_, height_, 4, pixels.data(), width_ * 4)) {
    throw std::runtime_error("cannot encode the screenshot '" + file.string() + "'");
  }
  writeOutputFile(file, png, "the screenshot");
}

}  // namespace furtif::front
