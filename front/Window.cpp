#include "front/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace furtif::front {

namespace {

[[noreturn]] void unavailable(const std::string& what) {
  throw DisplayUnavailable(what + ": " + SDL_GetError());
}

}  // namespace

Window::Window(const WindowOptions& options) : hidden_(options.hidden) {
  // Touches stay touches and the mouse stays the mouse: the input layer maps each itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Without a display server SDL falls back to drivers that show nothing; a person would wait
  // in front of an invisible game. Those run only when asked for by name (SDL_VIDEODRIVER).
  auto set = [](const char* name) {
    const char* value = SDL_getenv(name);
    return value && *value;
  };
  const bool driverRequested = set("SDL_VIDEODRIVER");
  if (!driverRequested && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    throw DisplayUnavailable("DISPLAY and WAYLAND_DISPLAY are unset");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) unavailable("cannot open the display");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driverRequested && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw DisplayUnavailable("no X11 or Wayland display");
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (!window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unavailable("cannot open a window");
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unavailable("cannot create an OpenGL 3.3 core context");
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Adaptive vsync first, plain vsync next; without either the frame cap keeps the pace.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
}

Window::~Window() {
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

void Window::drawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void Window::pointSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void Window::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  if (!hidden_) SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace furtif::front
