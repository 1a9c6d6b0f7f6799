#include "GlPlatform.h"

#include <SDL.h>

#include <string>

#include "front/Window.h"

namespace furtif::front {

namespace {

[[noreturn]] void unavailable(const std::string& what) {
  throw DisplayUnavailable(what + ": " + SDL_GetError());
}

bool set(const char* name) {
  const char* value = SDL_getenv(name);
  return value && *value;
}

}  // namespace

void openVideo() {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Without a display server SDL falls back to drivers that show nothing; a person would wait
  // in front of an invisible game. Those run only when asked for by name (SDL_VIDEODRIVER).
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
}

void requestGlContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

void setSwapInterval(bool vsync) {
  // Adaptive vsync first, plain vsync next; without either the frame cap keeps the pace.
  if (vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!vsync) SDL_GL_SetSwapInterval(0);
}

void windowOpened(SDL_Window*) {}

}  // namespace furtif::front
