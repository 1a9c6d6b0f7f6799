/*
 * Moves a shot each frame and feeds both kinds of contact, collision and trigger, into `hit`,
 * which decides by tag. Removal goes through the world, either scheduled at start or asked for on
 * contact.
 */
#include "player/Proyectile_Simple.h"

#include "ai/NPC_Enemy.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "player/PlayerBehavior.h"

namespace furtif {

void Proyectile_Simple::reflect(Reflector<Proyectile_Simple>& r) {
  r.field("collisionTarget", &Proyectile_Simple::collisionTarget);
  r.field("lifeTime", &Proyectile_Simple::lifeTime);
  r.field("speed", &Proyectile_Simple::speed);
  r.operation("DestroyProyectile", &Proyectile_Simple::DestroyProyectile);
}

void Proyectile_Simple::start() { world().destroy(gameObject(), lifeTime); }

// At the default 1.5 the shot covers 90 units per second at 60 frames per second, but 45 at 30.
void Proyectile_Simple::update() { transform().translate(transform().forward() * speed, Space::World); }

void Proyectile_Simple::DestroyProyectile() { world().destroy(gameObject()); }

void Proyectile_Simple::onCollisionEnter(const Collision& collision) {
  if (collision.gameObject) hit(*collision.gameObject);
}

void Proyectile_Simple::onTriggerEnter(Collider& other) {
  Rigidbody* body = other.attachedRigidbody();
  // A collider may sit on a child object; the tag and the component are looked up on the body's
  // object.
  hit(body ? body->gameObject() : other.gameObject());
}

void Proyectile_Simple::hit(GameObject& other) {
  // A shot meant for guards passes through the player, and the reverse, because neither branch
  // matches.
  if (collisionTarget == CollisionTarget::PLAYER && other.compareTag("Player")) {
    if (PlayerBehavior* player = other.getComponent<PlayerBehavior>()) player->DamagePlayer();
    return;
  }
  if (collisionTarget == CollisionTarget::ENEMIES && other.compareTag("Enemy")) {
    if (NPC_Enemy* enemy = other.getComponent<NPC_Enemy>()) enemy->Damage();
    return;
  }
  if (other.compareTag("Finish")) DestroyProyectile();
}

FURTIF_COMPONENT(Proyectile_Simple)

}  // namespace furtif
