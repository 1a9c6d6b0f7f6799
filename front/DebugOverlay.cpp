/*
 * Collects debug lines in lines_ and draws them as coloured GL lines. gather comes first each
 * frame; draw reads what it left without changing it, and lineCount reports how much there is.
 */
#include "front/DebugOverlay.h"

#include <glm/gtc/type_ptr.hpp>

#include "front/VertexColorShader.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace furtif::front {

DebugOverlay::DebugOverlay() : program_("debug lines", vertex_color_shader::vertex, vertex_color_shader::fragment) {
  vao_ = makeVertexArray();
  buffer_ = makeBuffer();
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // Seven floats per vertex: position, then colour at byte 12 of 28.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
}

const DebugDraw& DebugOverlay::gather(World& world) {
  lines_.clear();
  // A world without physics or navigation adds no lines of that kind.
  if (auto* physics = world.findService<Physics>()) physics->drawColliders(lines_);
  if (auto* navigation = world.findService<Navigation>()) navigation->drawNavMesh(lines_);
  world.drawGizmos(lines_);
  return lines_;
}

void DebugOverlay::draw(const CameraView& view) {
  vertices_.clear();
  for (const DebugDraw::Line& line : lines_.lines()) {
    // Both ends carry the line's colour, so one line is 14 floats and two vertices.
    for (Vector3 p : {line.from, line.to}) {
      vertices_.insert(vertices_.end(), {p.x, p.y, p.z, line.color.r, line.color.g, line.color.b, line.color.a});
    }
  }
  // An empty frame returns before any GL state changes.
  if (vertices_.empty()) return;
  // On top of everything: an outline under a wall is what one looks for.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program_.use();
  glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glBindVertexArray(vao_.id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
  // The storage is given anew each time, so it fits whatever number of lines was gathered.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices_.size() / 7));
  glBindVertexArray(0);
}

}  // namespace furtif::front
