/*
 * Turns the level into a grid of square cells and answers walking questions on it. A grid built
 * from the world marks a cell walkable when the navigation mesh lies close to its centre or the
 * centre is over clear floor, then the constructor numbers the connected regions once. Queries
 * take ground points, convert them to a cell index and back to a cell centre, and read those two
 * arrays without changing them. Points slightly off the floor are first moved to a nearby walkable
 * centre.
 */
#include "bot/WalkGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

#include "platform/DebugDraw.h"
#include "platform/BoxCollider.h"
#include "platform/GameObject.h"
#include "platform/Navigation.h"
#include "platform/Rigidbody.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace furtif::bot {

namespace {

// Height below which a collider stands in the way of a walking body.
constexpr float bodyTop = 1.6f;

// The walls, props and floors a player sees: static solid boxes, as rectangles on the ground.
void staticBoxes(World& world, std::vector<GroundRect>& obstacles, std::vector<GroundRect>& floors) {
  // A body with a Rigidbody may move, so it must not be baked into the grid. A box from 0 to 0.2
  // high is floor, one from 0 to 1 is an obstacle, and one from 2 to 3 hangs overhead and counts
  // as neither.
  for (GameObject* object : world.objects()) {
    const auto* box = object->getComponent<BoxCollider>();
    if (!box || box->isTrigger || !box->enabled() || !object->activeInHierarchy() || object->getComponent<Rigidbody>()) continue;
    const BoxBounds bounds = boundsOf(*box);
    if (bounds.high.y <= floorTop) floors.push_back(bounds.onGround());
    else if (bounds.low.y < bodyTop) obstacles.push_back(bounds.onGround());
  }
}

}  // namespace

BoxBounds boundsOf(const BoxCollider& box) {
  BoxBounds bounds;
  const Transform& t = box.gameObject().transform();
  // The three bits of `corner` choose the side on x, y and z: 5 is binary 101, so +x, -y, +z. All
  // eight corners are transformed because a rotated box can have its extremes at any of them.
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 sign{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
    const Vector3 p = t.transformPoint(box.center + box.size * sign);
    bounds.low = glm::min(bounds.low, p), bounds.high = glm::max(bounds.high, p);
  }
  return bounds;
}

WalkGrid WalkGrid::fromWorld(World& world, float clearance, float cell) {
  const Navigation& navigation = world.service<Navigation>();
  DebugDraw mesh;
  navigation.drawNavMesh(mesh);
  // Without mesh lines there is no extent to cover. The default grid has no cells, so lookups on
  // it find nothing and routes come back empty.
  if (mesh.lines().empty()) return {};
  Point low{std::numeric_limits<float>::max()};
  Point high{std::numeric_limits<float>::lowest()};
  float floor = 0.0f;
  for (const DebugDraw::Line& line : mesh.lines()) {
    for (Vector3 end : {line.from, line.to}) {
      low = glm::min(low, ground(end));
      high = glm::max(high, ground(end));
      floor = end.y;
    }
  }
  // Cells on whole multiples of their size, so a door between tiles falls on cell edges.
  low = glm::floor(low / cell - 2.0f) * cell;
  // Both sides gain at least two cells of margin. With cell 0.5, a mesh from x 3.3 to 7.1 gives
  // low 2.0 and high 8.5, so 13 columns.
  high = glm::ceil(high / cell + 2.0f) * cell;
  std::vector<GroundRect> obstacles, floors;
  staticBoxes(world, obstacles, floors);
  const auto clear = [&](Point p) {
    const bool onFloor = std::any_of(floors.begin(), floors.end(), [&](const GroundRect& r) { return r.contains(p); });
    return onFloor && std::none_of(obstacles.begin(), obstacles.end(), [&](const GroundRect& r) { return r.distanceTo(p) < clearance; });
  };
  // The extent is a whole number of cells except for float error; rounding keeps 12.9999 from
  // losing a column.
  const int columns = static_cast<int>(std::lround((high.x - low.x) / cell));
  const int rows = static_cast<int>(std::lround((high.y - low.y) / cell));
  std::vector<bool> walkable(static_cast<std::size_t>(columns) * rows, false);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Point centre = low + Point{(c + 0.5f) * cell, (r + 0.5f) * cell};
      // The sample is taken at the height of the last mesh line end read, one height for the whole
      // grid. A hit more than half a cell from the centre belongs to a neighbouring cell and does
      // not count.
      const auto hit = navigation.samplePosition({centre.x, floor, centre.y}, cell);
      const bool onMesh = hit && glm::length(ground(*hit) - centre) <= cell * 0.5f;
      walkable[static_cast<std::size_t>(r) * columns + c] = onMesh || clear(centre);
    }
  }
  return WalkGrid(low, cell, columns, rows, std::move(walkable));
}

WalkGrid::WalkGrid(Point origin, float cell, int columns, int rows, std::vector<bool> walkable)
    : origin_(origin), cell_(cell), columns_(columns), rows_(rows), walkable_(std::move(walkable)) {
  walkable_.resize(static_cast<std::size_t>(columns_) * rows_, false);
  // Flood fill from each walkable cell that has no number yet. Four neighbours are enough, because
  // a diagonal step in `route` needs both side cells walkable and so joins nothing new.
  region_.assign(walkable_.size(), -1);
  int regions = 0;
  std::vector<int> stack;
  for (std::size_t seed = 0; seed < walkable_.size(); ++seed) {
    if (!walkable_[seed] || region_[seed] >= 0) continue;
    region_[seed] = regions;
    stack.assign(1, static_cast<int>(seed));
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int c = i % columns_, r = i / columns_;
      for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        if (c + dc < 0 || r + dr < 0 || c + dc >= columns_ || r + dr >= rows_) continue;
        const int j = (r + dr) * columns_ + c + dc;
        // The number is set on pushing, not on popping, so a cell enters the stack once.
        if (walkable_[j] && region_[j] < 0) region_[j] = regions, stack.push_back(j);
      }
    }
    ++regions;
  }
}

bool WalkGrid::connected(Point a, Point b) const {
  // Each point may lie up to two cells off the walkable area; beyond that the answer is false.
  const auto from = nearestWalkable(a, 2.0f * cell_);
  const auto to = nearestWalkable(b, 2.0f * cell_);
  return from && to && region_[indexOf(*from)] == region_[indexOf(*to)];
}

int WalkGrid::indexOf(Point p) const {
  // Floor rather than a plain cast: with origin 2.0 and cell 0.5, x 1.9 gives -0.2, which a cast
  // would turn into column 0 instead of -1, outside.
  const int c = static_cast<int>(std::floor((p.x - origin_.x) / cell_));
  const int r = static_cast<int>(std::floor((p.y - origin_.y) / cell_));
  if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return -1;
  return r * columns_ + c;
}

Point WalkGrid::centreOf(int index) const {
  return origin_ + Point{(index % columns_ + 0.5f) * cell_, (index / columns_ + 0.5f) * cell_};
}

bool WalkGrid::walkable(Point p) const {
  const int i = indexOf(p);
  return i >= 0 && walkable_[i];
}

std::optional<Point> WalkGrid::nearestWhere(Point p, float reach, const std::function<bool(Point)>& wanted) const {
  std::optional<Point> best;
  // Starts at `reach` and shrinks with each accepted cell, so `wanted` is asked only about cells
  // at least as near as the best so far. At equal distance the later cell wins.
  float bestDistance = reach;
  const int span = static_cast<int>(std::ceil(reach / cell_));
  for (int dr = -span; dr <= span; ++dr) {
    for (int dc = -span; dc <= span; ++dc) {
      const int i = indexOf(p + Point{dc * cell_, dr * cell_});
      if (i < 0 || !walkable_[i]) continue;
      const float d = glm::length(centreOf(i) - p);
      if (d <= bestDistance && (!wanted || wanted(centreOf(i)))) bestDistance = d, best = centreOf(i);
    }
  }
  return best;
}

std::optional<Point> WalkGrid::nearestWalkable(Point p, float reach) const {
  const int centre = indexOf(p);
  // The point's own cell is taken without comparing its distance to `reach`.
  if (centre >= 0 && walkable_[centre]) return centreOf(centre);
  return nearestWhere(p, reach, nullptr);
}

bool WalkGrid::clearLine(Point a, Point b) const {
  const float length = glm::length(b - a);
  // Samples lie at most half a cell apart: a length of 1.2 with cell 0.5 gives 5 parts and tests
  // the 4 points between. The ends themselves are not tested.
  const int samples = static_cast<int>(std::ceil(length / (cell_ * 0.5f)));
  for (int i = 1; i < samples; ++i) {
    if (!walkable(a + (b - a) * (static_cast<float>(i) / samples))) return false;
  }
  return true;
}

// A* search over eight neighbours, ordered by cost so far plus the straight distance to the goal.
// That distance never exceeds the real remaining walk, so the first time the goal is popped its
// route is the shortest.
std::vector<Point> WalkGrid::route(Point from, Point to, const std::function<bool(Point)>& blocked) const {
  const auto start = nearestWalkable(from, 2.0f * cell_);
  const auto goal = nearestWalkable(to, 2.0f * cell_);
  if (!start || !goal) return {};
  const int s = indexOf(*start);
  const int g = indexOf(*goal);
  if (s == g) return {to};
  const std::size_t n = walkable_.size();
  std::vector<float> cost(n, std::numeric_limits<float>::infinity());
  std::vector<int> previous(n, -1);
  // Each cell is asked of `blocked` once: 0 not yet, 1 free, 2 blocked.
  std::vector<std::uint8_t> verdict(n, 0);
  const auto isBlocked = [&](int j) {
    if (!blocked) return false;
    if (verdict[j] == 0) verdict[j] = blocked(centreOf(j)) ? 2 : 1;
    return verdict[j] == 2;
  };
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[s] = 0.0f;
  open.push({0.0f, s});
  const Point goalCentre = centreOf(g);
  while (!open.empty()) {
    const auto [estimate, i] = open.top();
    open.pop();
    if (i == g) break;
    // The queue cannot lower an entry, so a cheaper way pushes a second one. An entry whose cost
    // part is above the cell's present cost is outdated and skipped; the small tolerance absorbs
    // float error.
    if (estimate - glm::length(centreOf(i) - goalCentre) > cost[i] + 1e-4f) continue;
    const int c = i % columns_;
    const int r = i / columns_;
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        if ((dr == 0 && dc == 0) || c + dc < 0 || r + dr < 0 || c + dc >= columns_ || r + dr >= rows_) continue;
        const int j = (r + dr) * columns_ + c + dc;
        // A diagonal step needs both side cells free, so routes never cut a wall's corner.
        if (!walkable_[j] || (dr != 0 && dc != 0 && (!walkable_[r * columns_ + c + dc] || !walkable_[(r + dr) * columns_ + c])))
          continue;
        // The goal is exempt from `blocked`, and the start is never asked, so a route may begin or
        // end inside a blocked area but not pass through other blocked cells.
        if (j != g && isBlocked(j)) continue;
        const float step = (dr != 0 && dc != 0) ? cell_ * 1.41421356f : cell_;
        if (cost[i] + step < cost[j]) {
          cost[j] = cost[i] + step;
          previous[j] = i;
          open.push({cost[j] + glm::length(centreOf(j) - goalCentre), j});
        }
      }
    }
  }
  // The start equal to the goal has returned already, so no predecessor here means the search
  // never reached the goal.
  if (previous[g] < 0) return {};
  std::vector<Point> path;
  // Walks back from the goal and leaves out the start cell, where the walker already is. The last
  // centre is then replaced by the exact point asked for.
  for (int i = g; i != s; i = previous[i]) path.push_back(centreOf(i));
  std::reverse(path.begin(), path.end());
  if (!path.empty()) path.back() = to;
  return path;
}

}  // namespace furtif::bot
