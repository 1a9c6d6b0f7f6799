// The game window: SDL2 video, the GL context of the build's GlPlatform.h (OpenGL 3.3 core on
// the desktop, OpenGL ES 3.0 = WebGL2 in a browser), vsync, HiDPI drawable size, fullscreen toggle.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

struct SDL_Window;

namespace furtif::front {

// No display to open a window on (no X or Wayland server, or not the GL the renderer needs).
class DisplayUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  std::string title = "Furtif";
  int width = 1280;   // window points
  int height = 720;
  bool hidden = false;  // tests and benchmarks draw offscreen
  bool vsync = true;
};

class Window {
 public:
  // Throws DisplayUnavailable.
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* handle() const { return window_; }
  std::uint32_t id() const;
  // The size in pixels the renderer draws (larger than the window's points on HiDPI screens).
  void drawableSize(int& width, int& height) const;
  // The window's size in points, which mouse events use.
  void pointSize(int& width, int& height) const;
  void toggleFullscreen() { setFullscreen(!fullscreen_); }
  // A hidden window only takes note: it draws offscreen at its own size.
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  void swap();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool hidden_ = false;
};

}  // namespace furtif::front
