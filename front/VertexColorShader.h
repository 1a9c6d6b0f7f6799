// The shader pair of geometry that carries its own colour per vertex (debug lines, the ground
// layer's fills): positions through the view-projection, colours as they are.
#pragma once

namespace furtif::front::vertex_color_shader {

inline constexpr const char* vertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* fragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace furtif::front::vertex_color_shader
