/*
 * Turns the player's noise counter into rings that grow and fade. Each frame update ages the live
 * rings, drops the finished ones, adds one if the counter has changed, and draws them, pairing
 * each ring by index with a Look that holds its meshes and materials. start records the current
 * count, so noises made earlier show no ring.
 */
#include "fx/NoiseRings.h"

#include <algorithm>
#include <cmath>

#include "fx/FlatShapes.h"
#include "fx/ReadableLook.h"
#include "platform/Graphics.h"
#include "platform/World.h"

namespace furtif {

void NoiseRings::reflect(Reflector<NoiseRings>& r) {
  r.field("seconds", &NoiseRings::seconds);
  r.field("heightOverPlayer", &NoiseRings::heightOverPlayer);
  r.check([](const NoiseRings& n) -> std::string {
    if (!(n.seconds > 0.0f) || !std::isfinite(n.seconds)) return "NoiseRings needs seconds above 0";
    if (!std::isfinite(n.heightOverPlayer)) return "NoiseRings needs a finite heightOverPlayer";
    return {};
  });
}

float NoiseRings::Ring::grown(float seconds) const {
  // Quadratic ease-out: a ring of radius 10 at half its time is drawn at 10 * (1 - 0.25) = 7.5.
  const float t = std::clamp(age / seconds, 0.0f, 1.0f);
  return radius * (1.0f - (1.0f - t) * (1.0f - t));
}

void NoiseRings::start() {
  player_ = refTo(getComponent<PlayerBehavior>());
  if (player_) noisesSeen_ = player_->noisesMade();
}

void NoiseRings::update() {
  const float delta = std::max(world().time().delta(), 0.0f);
  for (Ring& ring : rings_) ring.age += delta;
  std::erase_if(rings_, [&](const Ring& ring) { return ring.age >= seconds; });
  // Comes after the ageing, so a new ring enters at age 0; its drawn radius is then 0 and it first
  // shows on a later frame.
  noticeNewNoise();
  // Looks are never removed. draw refills the whole Look, so it doesn't matter which ring used it
  // before.
  if (looks_.size() < rings_.size()) looks_.resize(rings_.size());
  for (std::size_t i = 0; i < rings_.size(); ++i) draw(rings_[i], looks_[i]);
}

void NoiseRings::noticeNewNoise() {
  const PlayerBehavior* player = player_.get();
  // Only the latest noise can be read, so several noises between two updates give one ring.
  if (!player || player->noisesMade() == noisesSeen_) return;
  noisesSeen_ = player->noisesMade();
  const PlayerBehavior::Noise& noise = player->lastNoise();
  if (noise.radius <= 0) return;
  const Vector3 centre{noise.position.x, transform().position().y + heightOverPlayer, noise.position.z};
  rings_.push_back({centre, static_cast<float>(noise.radius), 0.0f});
}

void NoiseRings::draw(const Ring& ring, Look& look) {
  const float grown = ring.grown(seconds);
  if (!(grown > 0.0f)) return;
  const float fade = 1.0f - std::clamp(ring.age / seconds, 0.0f, 1.0f);
  // The rim is 2.5% of the drawn radius, but at least 0.35: radius 20 gives 0.5, and below 14 the
  // minimum holds. Up to a radius of 0.35 `inner` is 0, so the rim is a full disc and no fill is
  // drawn.
  const float band = std::max(0.35f, grown * 0.025f);
  const float inner = std::max(grown - band, 0.0f);
  look.rim->clear();
  flat::appendRing(*look.rim, Vector3(0.0f), inner, grown);
  look.fill->clear();
  flat::appendRing(*look.fill, Vector3(0.0f), 0.0f, inner);
  look.rimMaterial->setColor({readable::noiseRim.r, readable::noiseRim.g, readable::noiseRim.b, readable::noiseRim.a * fade});
  look.fillMaterial->setColor({readable::noiseFill.r, readable::noiseFill.g, readable::noiseFill.b, readable::noiseFill.a * fade});
  Graphics& graphics = world().service<Graphics>();
  const Quaternion flatOnFloor(1.0f, 0.0f, 0.0f, 0.0f);
  graphics.drawMesh(look.rim, look.rimMaterial, ring.centre, flatOnFloor);
  if (inner > 0.0f) graphics.drawMesh(look.fill, look.fillMaterial, ring.centre, flatOnFloor);
}

FURTIF_COMPONENT(NoiseRings)

}  // namespace furtif
