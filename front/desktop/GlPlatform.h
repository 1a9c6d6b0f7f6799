// The desktop's side of OpenGL: a GL 3.3 core context, its functions through libepoxy. The
// browser build has its own GlPlatform.h in front/browser/; CMake puts one of the two folders on
// the include path, so the renderer's files are the same on both.
#pragma once

#include <epoxy/gl.h>

struct SDL_Window;

namespace furtif::front {

// The first line of every shader; the sources themselves begin with a line break.
inline constexpr const char* shaderPreamble = "#version 330 core";

// The depth a frame's clear writes: the far plane.
inline void clearDepthToFar() { glClearDepth(1.0); }

// Starts SDL's video on an X11 or Wayland display; throws DisplayUnavailable without one.
void openVideo();
// The context attributes asked of SDL before the window opens, and their name for messages.
void requestGlContext();
inline constexpr const char* glContextName = "an OpenGL 3.3 core context";
// Vsync (adaptive when the driver has it) or none.
void setSwapInterval(bool vsync);
// What the platform does once the window and its context exist.
void windowOpened(SDL_Window* window);

}  // namespace furtif::front
