/*
 * Opens an SDL window with an OpenGL context and holds both until destruction. Construction runs
 * in a fixed order: hints, video, context attributes, window, context, swap interval. A window or
 * context that cannot be created ends in DisplayUnavailable.
 */
#include "front/Window.h"

#include <SDL.h>

#include "GlPlatform.h"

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
  openVideo();
  requestGlContext();
  // SDL reads these attributes when it creates the window, so they must be set before that.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  // A throwing constructor never reaches the destructor, so each failure path releases by hand
  // what was already opened.
  if (!window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unavailable("cannot open a window");
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unavailable(std::string("cannot create ") + glContextName);
  }
  SDL_GL_MakeCurrent(window_, context_);
  setSwapInterval(options.vsync);
  windowOpened(window_);
}

Window::~Window() {
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

// Pixels, not points: on a 2x display an 800 x 600 window gives 1600 x 1200 here.
void Window::drawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void Window::pointSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void Window::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  // A hidden window only remembers the state; desktop fullscreen keeps the display's current mode.
  if (!hidden_) SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace furtif::front
