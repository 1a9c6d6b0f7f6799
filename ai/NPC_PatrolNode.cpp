/*
 * Reads a waypoint's position from its transform and draws the patrol chain for debugging, a
 * yellow sphere per node and a cyan line to its successor.
 */
#include "ai/NPC_PatrolNode.h"

#include "platform/DebugDraw.h"
#include "platform/Transform.h"

namespace furtif {

void NPC_PatrolNode::reflect(Reflector<NPC_PatrolNode>& r) { r.field("nextNode", &NPC_PatrolNode::nextNode); }

Vector3 NPC_PatrolNode::GetPosition() const { return transform().position(); }

Vector3 NPC_PatrolNode::GetNextNodePosition() const {
  const NPC_PatrolNode* next = nextNode.get();
  return next ? next->GetPosition() : GetPosition();
}

void NPC_PatrolNode::onDrawGizmos(DebugDraw& draw) {
  draw.wireSphere(GetPosition(), 0.25f, debug_colors::yellow);
  // Without this check an end node would draw a zero-length line to itself.
  if (nextNode) draw.line(GetPosition(), GetNextNodePosition(), debug_colors::cyan);
}

FURTIF_COMPONENT(NPC_PatrolNode)

}  // namespace furtif
