// A guard's eyes and its view cone on the floor.
//
// Each frame the sight pass takes every collider within 20 of the sensor, in the order the
// overlap query returns them (creation order). A collider is the player seen when its object is
// tagged "Player", it lies less than 120 degrees from the sensor's forward direction (measured in
// three dimensions to the object's position), and a ray from 2 above the sensor towards that
// position, 20 long, on `hitTestMask`, first hits a collider of that very object (a child's or a
// parent's collider counts as blocking). A sighting moves the guard's target there and writes
// `attackColor` to the cone material; every other collider writes `idleColor`, so the last
// collider of the query decides the colour that stays. Before the first pass the colour is pure
// green.
//
// The cone is a ViewCone (platform/ViewCone.h, built by the physics) of `quality` quads over
// headings h - 120 .. h + 120 (h the sensor's heading, 0 for +z, 90 for +x), 0.2 to 20 from the
// sensor, `FoVHeight` above it, in world coordinates: each edge ray runs 19.8 on the default
// layers, and a hit pulls its far point in to the hit's distance + 0.2 from the sensor's position
// (so a clipped point lies `FoVHeight` lower). The mesh is built once after start (which turns
// the sensor by -18 degrees about its up axis) and rebuilt and drawn every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/NPCSensor_Base.h"
#include "platform/LayerMask.h"
#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"
#include "platform/ViewCone.h"

namespace furtif {

class Collider;

// The number of quads of a view cone. Scene files give 0..maxConeQuality; 0 draws no cone.
struct ConeQuality {
  static constexpr int maxConeQuality = 1000;
  int value = 100;
};
void readField(const Json& in, ConeQuality& out, FieldReader& reader);
void writeField(const ConeQuality& in, Json& out);

class NPCSensor_Sight : public NPCSensor_Base {
 public:
  static void reflect(Reflector<NPCSensor_Sight>& r);

  static constexpr float SIGHT_DIRECT_ANGLE = 120.0f;  // degrees either side of forward
  static constexpr float SIGHT_MIN_DISTANCE = 0.2f;    // near edge of the cone
  static constexpr float SIGHT_MAX_DISTANCE = 20.0f;

  LayerMask hitTestMask = layers::defaultMask;
  Color idleColor{0.0f};
  Color attackColor{0.0f};
  // The cone's material; the sensor draws with a copy of it made at start and writes its "_Color".
  std::shared_ptr<Material> material;

  // Heading of the sensor's forward direction in degrees: 0 for +z, 90 for +x, -90 for -x;
  // in [-90, 270), not wrapped further.
  float GetEnemyAngle() const;

  // For the display, which shows the cone but decides nothing with it: the cone drawn this
  // frame (null before start; quads of near A, far A, far B, near B), and whether this frame's
  // sight pass saw the player, whatever colour the last collider left in the material.
  std::shared_ptr<const Mesh> coneMesh() const { return mesh; }
  bool sawPlayerThisFrame() const { return sightedThisFrame_; }
  // Where the sight ray starts, above the sensor's position.
  float eyeHeight() const { return height; }

  // The cone of a sensor at `position` whose heading is `heading` degrees (platform/ViewCone.h).
  // Returns the number of rays cast.
  static int BuildFoV(Physics& physics, Vector3 position, float heading, int quality, float fovHeight,
                      ViewConeLists& lists, ConeEdgeRays rays = ConeEdgeRays::CastOnce);

 protected:
  void start() override;
  void update() override;
  void StartSensor() override;
  void UpdateSensor() override;

 private:
  void GetTargetInSight();
  bool TargetInSight(const Transform& target, float distance);
  void InitFoV();
  void UpdateFoV();
  void setConeColor(Color color);

  // Eye height above the sensor's position.
  float height = 2.0f;
  ConeQuality quality;
  std::shared_ptr<Mesh> mesh;
  // Height of the cone above the sensor's position.
  float FoVHeight = 0.1f;

  // Kept between frames so that a running level allocates nothing.
  std::vector<Collider*> inRange_;
  // The player was seen by this frame's sight pass.
  bool sightedThisFrame_ = false;
  // The number of quads whose indices the mesh holds; -1 until the first build.
  int meshIndexedQuads_ = -1;
};

}  // namespace furtif
