// Meshes drawn for one frame only, beside the scene's mesh renderers: a component that rebuilds
// a mesh every frame (a view cone) asks for it to be drawn in each of those frames, and it shows
// in that frame's picture, seen by every camera. The list empties when the next frame begins and
// when a scene is unloaded; headless runs keep it for tests to read.
#pragma once

#include <memory>
#include <span>

#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/MeshRenderer.h"
#include "platform/WorldService.h"

namespace furtif {

struct MeshDraw {
  // Shared, so a draw outlives the component that asked for it until the picture is made.
  std::shared_ptr<const Mesh> mesh;
  // Read when the picture is made: a colour set later in the frame shows.
  std::shared_ptr<const Material> material;
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  int layer = 0;  // render layer 0..31
};

class Graphics : public WorldService {
 public:
  using WorldService::WorldService;

  // Draws `mesh` (its vertices in the space of `position` and `rotation`) with `material` in
  // this frame's picture. A null mesh or material draws nothing. Allocates nothing once the
  // frame's list has grown to the number of draws a frame makes.
  virtual void drawMesh(std::shared_ptr<const Mesh> mesh, std::shared_ptr<const Material> material,
                        Vector3 position, Quaternion rotation, int layer = 0) = 0;

  // Draws of `mesh` in this frame, asked for before or after this call, use `material` in place
  // of theirs: a display component shows a mesh another component draws in a look of its own
  // and leaves that component's material as it was. The latest call for a mesh wins; a null
  // material or mesh changes nothing.
  virtual void restyle(const Mesh* mesh, std::shared_ptr<const Material> material) = 0;

  // This frame's draws, in the order they were asked for.
  virtual std::span<const MeshDraw> frameDraws() const = 0;
};

}  // namespace furtif
