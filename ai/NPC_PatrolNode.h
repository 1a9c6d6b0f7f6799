// A waypoint of a guard's patrol: the chain runs from node to node through `nextNode`.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class NPC_PatrolNode : public Component {
 public:
  static void reflect(Reflector<NPC_PatrolNode>& r);

  // The next waypoint, or none at the end of an open chain.
  Ref<NPC_PatrolNode> nextNode;

  Vector3 GetPosition() const;
  // Only while `nextNode` is set; the node's own position otherwise.
  Vector3 GetNextNodePosition() const;

 protected:
  void onDrawGizmos(DebugDraw& draw) override;
};

}  // namespace furtif
