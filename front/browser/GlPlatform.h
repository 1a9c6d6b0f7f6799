// The browser's side of OpenGL: an OpenGL ES 3.0 context, which emscripten gives as WebGL2 on
// the page's canvas. It stands in for front/desktop/GlPlatform.h in the web build (CMake puts
// this folder on the include path instead).
#pragma once

#include <GLES3/gl3.h>

struct SDL_Window;

namespace furtif::front {

// The first line of every shader (the sources begin with a line break): GLSL ES 3.00 has no
// default precision for floats in fragment shaders, and the desktop's are all highp.
inline constexpr const char* shaderPreamble = "#version 300 es\nprecision highp float;";

// The depth a frame's clear writes: the far plane (ES has only the float form).
inline void clearDepthToFar() { glClearDepthf(1.0f); }

// Starts SDL's video on the page's canvas; throws DisplayUnavailable when it cannot.
void openVideo();
// The context attributes asked of SDL before the window opens, and their name for messages.
void requestGlContext();
inline constexpr const char* glContextName = "a WebGL2 (OpenGL ES 3.0) context";
// The page's animation frames pace the game; there is no swap interval to set.
void setSwapInterval(bool vsync);
// Watches the page: hidden, the game hears that it went to the background.
void windowOpened(SDL_Window* window);

}  // namespace furtif::front
