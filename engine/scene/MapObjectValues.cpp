/*
 * Resolves the references in templates to JSON values, for the whole map, for one object or for
 * one point of a line. Each kind tries its own sources in a fixed order, and a point hands what it
 * does not know to its object. A template found on the way is filled with the same values object,
 * so resolving can re-enter it. A reference that no source knows throws, while an empty result
 * means that it is known but has no value.
 */
#include "engine/scene/MapObjectValues.h"

#include "engine/scene/TiledMapImporter.h"
#include "platform/Quote.h"

namespace furtif {

namespace {

// Lives as long as the program, so a reader may hold a reference to it.
const std::vector<PropertyRule> kNoRules;

[[noreturn]] void unknown(std::string_view reference) {
  throw MapTemplateError("unknown reference " + quoteText(std::string(reference)));
}

// "Player.x": a value of the map's single object of that class.
std::optional<Json> ofSingle(const TiledMapImporter& importer, std::string_view reference, bool& found) {
  // `found` tells a missing object, after which the caller reports an unknown reference, from an
  // object whose value is empty.
  const std::size_t dot = reference.find('.');
  found = false;
  if (dot == std::string_view::npos) return std::nullopt;
  const ObjectValues* single = importer.singleOf(reference.substr(0, dot));
  if (!single) return std::nullopt;
  found = true;
  return single->value(reference.substr(dot + 1));
}

}  // namespace

MapWideValues::MapWideValues(const TiledMapImporter& importer)
    : importer_(importer),
      properties_(importer.map().properties(), importer.vocabulary().mapProperties(), "the map", "",
                  TiledJson(importer.map().file())) {}

std::optional<Json> MapWideValues::value(std::string_view reference) const {
  std::optional<Json> out;
  // Map properties have no object to follow here, so a set property of type object resolves to
  // nothing instead of failing.
  const auto noObjects = [](std::int64_t, std::string_view) { return std::optional<Json>(); };
  if (properties_.lookUp(reference, *this, noObjects, out)) return out;
  bool found = false;
  out = ofSingle(importer_, reference, found);
  if (found) return out;
  unknown(reference);
}

// When the rule is that of a class the object stands in for, its property rules are left out and
// only its worked-out values apply. The importer, object and rule are held by reference and must
// outlive this.
ObjectValues::ObjectValues(const TiledMapImporter& importer, const MapObject& object, const ClassRule& rule)
    : importer_(importer),
      object_(object),
      rule_(rule),
      properties_(object.properties,
                  object.className == rule.name ? rule.properties : kNoRules, withArticle(object.className), object.where,
                  TiledJson(importer.map().file())) {}

std::string ObjectValues::name() const {
  // An unnamed object of class Guard with id 12 becomes "Guard12".
  return object_.name.empty() ? object_.className + std::to_string(object_.id) : object_.name;
}

std::optional<Json> ObjectValues::builtIn(std::string_view name) const {
  const bool rectangle = object_.shape == MapShape::Rectangle;
  const Vector2 ground = importer_.groundOf(rectangle ? object_.centre() : object_.position);
  // The axes swap between screen and world: with 32-pixel tiles, an object 64 wide and 32 high has
  // sizeZ 2 and sizeX 1.
  const Vector2 size = object_.size / importer_.map().tileSize();  // tiles: x across the screen, y down it
  if (name == "name") return this->name();
  // Empty until setPath has been called, so paths must be set before templates that use them are
  // filled.
  if (name == "path") return path_;
  if (name == "id") return object_.id;
  if (name == "x") return ground.x;
  if (name == "z") return ground.y;
  if (name == "rotation") return object_.rotation;
  if (name == "sizeX") return size.y;
  if (name == "sizeZ") return size.x;
  return std::nullopt;
}

std::optional<Json> ObjectValues::workedOut(std::string_view name) const {
  const auto it = rule_.values.find(std::string(name));
  if (it == rule_.values.end()) return std::nullopt;
  if (working_.count(name)) throw MapTemplateError("value " + quoteText(std::string(name)) + " depends on itself");
  // Marks the name while its template is filled. If a refers to b and b to a, the second request
  // for a finds the mark and throws instead of recursing forever.
  working_.emplace(name);
  std::optional<Json> out;
  try {
    out = fillMapTemplate(*it, *this);
  } catch (...) {
    // The mark must go on failure too, or a later request for this value would be reported as a
    // cycle. Erasing through find is needed because the set's erase by key takes no string_view
    // before C++23.
    working_.erase(working_.find(name));
    throw;
  }
  working_.erase(working_.find(name));
  return out;
}

std::optional<Json> ObjectValues::value(std::string_view reference) const {
  // The order decides which source wins: a built-in name hides a worked-out value, which hides a
  // property, which hides a single object's class.
  if (std::optional<Json> out = builtIn(reference)) return out;
  if (std::optional<Json> out = workedOut(reference)) return out;
  std::optional<Json> out;
  const auto objectPart = [&](std::int64_t id, std::string_view part) -> std::optional<Json> {
    const ObjectValues* other = importer_.valuesOfId(id);
    if (!other) return std::nullopt;
    return other->value(part);
  };
  if (properties_.lookUp(reference, *this, objectPart, out)) return out;
  bool found = false;
  out = ofSingle(importer_, reference, found);
  if (found) return out;
  unknown(reference);
}

PointValues::PointValues(const TiledMapImporter& importer, const ObjectValues& owner, std::size_t index)
    : importer_(importer), owner_(owner), index_(index) {}

// A polyline's last point has no next; a polygon's leads back to the first.
std::optional<Json> PointValues::value(std::string_view reference) const {
  const std::vector<Vector2>& points = owner_.object().points;
  if (reference.rfind("next:", 0) == 0) {
    std::size_t next = index_ + 1;
    if (next == points.size()) {
      // JSON null rather than an empty optional: the reference is valid and its value is "none".
      if (owner_.object().shape != MapShape::Polygon) return Json(nullptr);
      next = 0;
    }
    // Prefixes can be stacked, as each one moves a step and resolves the rest: "next:next:x" is
    // the x two points on.
    return PointValues(importer_, owner_, next).value(reference.substr(5));
  }
  const Vector2 ground = importer_.groundOf(points[index_]);
  if (reference == "index") return index_;
  if (reference == "x") return ground.x;
  if (reference == "z") return ground.y;
  // Reached only for other names, so inside a point "x" and "z" mean the point's position, not the
  // object's.
  return owner_.value(reference);
}

}  // namespace furtif
