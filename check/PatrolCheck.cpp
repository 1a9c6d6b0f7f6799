// A patrolling guard's round, walked as NPC_Enemy walks it (docs/guards.md, "Patrols"): from
// `patrolNode` node by node along `nextNode`; after a node without one, back to the first. Every
// node must lie on the navigation mesh, every leg must be a walk on it, and the round must lead
// back to its first node: a chain that links back to a later node loses the nodes before it.
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "ai/NPC_PatrolNode.h"
#include "check/MapChecks.h"
#include "platform/GameObject.h"
#include "platform/Navigation.h"

namespace furtif::check {

namespace {

// A leg reaches its node when the walk ends this close to the node's own point of the mesh.
constexpr float legArrival = 0.25f;

struct Chain {
  std::vector<GameObject*> nodes;
  int loopsTo = -1;  // the node the last one links back to; -1: it links to none
};

Chain chainOf(const Guard& guard) {
  Chain chain;
  for (const NPC_PatrolNode* node = guard.enemy->patrolNode.get(); node; node = node->nextNode.get()) {
    GameObject* object = &node->gameObject();
    for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
      if (chain.nodes[i] == object) {
        chain.loopsTo = static_cast<int>(i);
        return chain;
      }
    }
    chain.nodes.push_back(object);
  }
  return chain;
}

Vector3 onGround(const GameObject& object) {
  const Vector2 p = groundOf(object);
  return {p.x, 0.0f, p.y};
}

class RoundCheck {
 public:
  RoundCheck(LoadedMap& map, const Guard& guard, Faults& faults)
      : map_(map), navigation_(map.world().service<Navigation>()), guard_(guard), faults_(faults) {}

  // Guards sharing a patrol share its round: `checkedRounds` holds the first nodes of the rounds
  // already checked, whose faults are not told again; each guard's own walk to its round is.
  void run(std::set<const GameObject*>& checkedRounds) {
    const Chain chain = chainOf(guard_);
    if (chain.nodes.empty()) return;
    patrol_ = map_.mapObjectOf(*chain.nodes.front());
    const bool firstOfRound = checkedRounds.insert(chain.nodes.front()).second;
    std::vector<std::optional<Vector3>> onMesh;
    for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
      onMesh.push_back(firstOfRound ? nodeOnMesh(chain, i) : meshPointOf(*chain.nodes[i]));
    }
    if (onMesh[0] && !walks(onGround(*guard_.object), *onMesh[0])) {
      faults_.push_back({map_.mapObjectOf(*guard_.object), "cannot walk to the first node of its patrol (" +
                                                               nodeName(chain, 0) + ") on the navigation mesh"});
    }
    if (firstOfRound) checkLegs(chain, onMesh);
  }

 private:
  void checkLegs(const Chain& chain, const std::vector<std::optional<Vector3>>& onMesh) {
    for (std::size_t i = 0; i + 1 < chain.nodes.size(); ++i) {
      if (onMesh[i] && onMesh[i + 1] && !walks(*onMesh[i], *onMesh[i + 1])) {
        fault("no walk on the navigation mesh leads from " + nodeName(chain, i) + " to " + nodeName(chain, i + 1));
      }
    }
    checkClosing(chain, onMesh);
  }

  void checkClosing(const Chain& chain, const std::vector<std::optional<Vector3>>& onMesh) {
    const std::size_t last = chain.nodes.size() - 1;
    if (chain.loopsTo > 0) {
      fault("the round does not close: " + nodeName(chain, last) + " leads on to " +
            nodeName(chain, static_cast<std::size_t>(chain.loopsTo)) + ", so " + nodeName(chain, 0) +
            " is walked once only");
    } else if (last > 0 && onMesh[last] && onMesh[0] && !walks(*onMesh[last], *onMesh[0])) {
      fault("the round does not close: no walk on the navigation mesh leads from its last node " +
            nodeName(chain, last) + " back to " + nodeName(chain, 0));
    }
  }

  // The node's point of the mesh, if the mesh has one within a guard's radius.
  std::optional<Vector3> meshPointOf(const GameObject& node) const {
    const float radius = navigation_.settings().agentRadius;
    const Vector3 at = onGround(node);
    std::optional<Vector3> found = navigation_.samplePosition(at, 2.0f * radius + 1.0f);
    if (found && glm::length(Vector2{found->x - at.x, found->z - at.z}) <= radius) return found;
    return std::nullopt;
  }

  // The same, and a fault when there is none.
  std::optional<Vector3> nodeOnMesh(const Chain& chain, std::size_t i) {
    if (std::optional<Vector3> found = meshPointOf(*chain.nodes[i])) return found;
    std::ostringstream within;
    within << navigation_.settings().agentRadius;
    fault(nodeName(chain, i) + " is off the navigation mesh (no walkable floor within " + within.str() + " of it)");
    return std::nullopt;
  }

  bool walks(Vector3 from, Vector3 to) const {
    const std::vector<Vector3> path = navigation_.calculatePath(from, to);
    if (path.empty()) return false;
    const Vector3 end = path.back();
    return glm::length(Vector2{end.x - to.x, end.z - to.z}) <= legArrival;
  }

  std::string nodeName(const Chain& chain, std::size_t i) const {
    return "node " + std::to_string(i) + " (" + chain.nodes[i]->name() + ")";
  }

  void fault(std::string what) { faults_.push_back({patrol_, std::move(what)}); }

  LoadedMap& map_;
  const Navigation& navigation_;
  const Guard& guard_;
  Faults& faults_;
  MapObjectId patrol_;
};

}  // namespace

void checkPatrols(LoadedMap& map, Faults& faults) {
  std::set<const GameObject*> checkedRounds;
  for (const Guard& guard : guardsOf(map.world())) {
    if (guard.enemy && guard.idleState == NPC_EnemyState::IDLE_PATROL) RoundCheck(map, guard, faults).run(checkedRounds);
  }
}

}  // namespace furtif::check
