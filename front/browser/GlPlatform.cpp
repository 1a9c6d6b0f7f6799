#include "GlPlatform.h"

#include <SDL.h>
#include <emscripten/html5.h>

#include <string>

#include "front/Window.h"

namespace furtif::front {

namespace {

// SDL tells the page's visibility as a shown or hidden window, which a desktop window also
// reports while it stays in play; a page that is hidden has gone to the background, as an
// application on a phone does, so the game hears just that.
EM_BOOL pageVisibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (event->hidden) {
    SDL_Event background{};
    background.type = SDL_APP_DIDENTERBACKGROUND;
    SDL_PushEvent(&background);
  }
  return EM_FALSE;
}

}  // namespace

void openVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw DisplayUnavailable(std::string("cannot start the canvas: ") + SDL_GetError());
  }
}

void requestGlContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

void setSwapInterval(bool) {}

void windowOpened(SDL_Window*) {
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, pageVisibilityChanged);
}

}  // namespace furtif::front
