/*
 * Reads a set of Tiled properties through the vocabulary's rules, both to validate them and to
 * answer template references. Everything goes through raw, which turns a property into JSON by its
 * rule's type and is empty when the map leaves it out. Validation looks at what the map itself
 * sets, consulting a default only to decide whether another property is required. Lookup fills in
 * defaults and follows the part after a dot into an object or a choice.
 */
#include "engine/scene/MapPropertyReader.h"

#include <algorithm>

#include "platform/Quote.h"

namespace furtif {

namespace {

std::string formatted(double value) {
  Json number = value;
  // Whole numbers are written without a fraction, so a limit of 2.0 reads "2" and 0.5 stays "0.5".
  if (value == static_cast<double>(static_cast<long long>(value))) number = static_cast<long long>(value);
  return number.dump();
}

}  // namespace

MapPropertyReader::MapPropertyReader(const TiledProperties& properties, const std::vector<PropertyRule>& rules,
                                     std::string owner, std::string where, TiledJson map)
    : properties_(properties), rules_(rules), owner_(std::move(owner)), where_(std::move(where)), map_(std::move(map)) {}

// The first rule of that name wins; null means that the vocabulary does not declare the property.
const PropertyRule* MapPropertyReader::ruleOf(std::string_view name) const {
  for (const PropertyRule& rule : rules_) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

void MapPropertyReader::check(const std::function<const MapObject*(std::int64_t)>& objectNamed) const {
  std::vector<std::string> known;
  for (const PropertyRule& rule : rules_) known.push_back(rule.name);
  properties_.allowOnly(known, owner_);
  // Goes over the rules rather than the properties present, since a required property that is
  // absent can only be noticed this way.
  for (const PropertyRule& rule : rules_) checkOne(rule, objectNamed);
}

std::optional<Json> MapPropertyReader::raw(const PropertyRule& rule) const {
  const std::string& type = rule.type;
  if (type == "int" || type == "float") {
    const auto number = properties_.number(rule.name);
    // Tests whether the property is present, not what it holds: 0, false and an empty string are
    // values, and they keep the default from applying.
    return number ? std::optional<Json>(*number) : std::nullopt;
  }
  if (type == "color") {
    const auto color = properties_.color(rule.name);
    return color ? std::optional<Json>(colorJson(*color)) : std::nullopt;
  }
  if (type == "object") {
    // Yields the object's id only; lookUp turns it into a path or another value of that object.
    const auto id = properties_.object(rule.name);
    return id ? std::optional<Json>(*id) : std::nullopt;
  }
  if (type == "bool") {
    const auto flag = properties_.flag(rule.name);
    return flag ? std::optional<Json>(*flag) : std::nullopt;
  }
  const auto text = properties_.text(rule.name);  // strings, scene names and enums
  return text ? std::optional<Json>(*text) : std::nullopt;
}

void MapPropertyReader::checkOne(const PropertyRule& rule,
                                 const std::function<const MapObject*(std::int64_t)>& objectNamed) const {
  const std::optional<Json> value = raw(rule);
  const std::string where = properties_.placeOf(rule.name, where_);
  if (rule.choices) properties_.choice(rule.name, rule.choices->names(), -1);
  if (value && value->is_number()) {
    const double number = value->get<double>();
    // The lower limit is exclusive and the upper one inclusive: with above 0 and at most 10, 0 is
    // refused and 10 passes. Writing the tests as negated comparisons refuses NaN as well.
    if ((rule.above && !(number > *rule.above)) || (rule.atMost && !(number <= *rule.atMost))) {
      std::string range;
      if (rule.above) range += "above " + formatted(*rule.above);
      if (rule.atMost) range += (range.empty() ? "" : " and ") + std::string("at most ") + formatted(*rule.atMost);
      map_.fail(where, owner_ + "'s " + rule.name + " must be " + range);
    }
  }
  // An empty string counts as missing for a required property, though valueOf still returns it as
  // a value.
  const bool empty = !value || (value->is_string() && value->get_ref<const std::string&>().empty());
  bool required = rule.required;
  std::string because;
  // One matching condition is enough to make the property required.
  for (const auto& [other, wanted] : rule.requiredWhen) {
    const PropertyRule* otherRule = ruleOf(other);
    const std::optional<Json> otherValue = otherRule ? raw(*otherRule) : std::nullopt;
    // Compares with the default when the map does not set the other property, so a condition also
    // holds for an object that relies on that default. The default is compared as written, before
    // any template in it is filled.
    const Json effective = otherValue ? *otherValue : otherRule->fallback;
    if (effective == wanted) {
      required = true;
      because = " whose " + other + " is " + quoteText(wanted);
    }
  }
  if (required && empty) {
    const std::string at = because.empty() ? where : properties_.placeOf(rule.requiredWhen.front().first, where_);
    map_.fail(at, owner_ + because + " needs a \"" + rule.name + "\" property" + (rule.about.empty() ? "" : ": " + rule.about));
  }
  if (value && rule.type == "object" && !rule.objectClass.empty()) {
    const std::int64_t id = value->get<std::int64_t>();
    const MapObject* object = objectNamed(id);
    // The class test below dereferences the object, so this relies on fail not returning.
    if (!object) map_.fail(where, rule.name + " refers to object " + std::to_string(id) + ", which is not in the map");
    if (object->className != rule.objectClass) {
      map_.fail(where, rule.name + " refers to object " + std::to_string(id) + " (" + object->where + "), of class " +
                           quoteText(object->className) + ", not a " + rule.objectClass);
    }
  }
}

std::optional<Json> MapPropertyReader::valueOf(const PropertyRule& rule, const MapValues& defaults) const {
  std::optional<Json> value = raw(rule);
  if (value) return value;
  // A null fallback means that the rule has no default, which is not an error: the property is
  // known but has no value.
  if (rule.fallback.is_null()) return std::nullopt;
  try {
    // The default is itself a template, filled from the caller's values, so it may refer to other
    // values of the same object.
    return fillMapTemplate(rule.fallback, defaults);
  } catch (const MapTemplateError& error) {
    // Adds the property's name, as the inner message speaks only of the template. When one default
    // leads to another, the prefixes pile up and show the chain.
    throw MapTemplateError("the default of " + rule.name + ": " + error.what());
  }
}

// The return value says whether a rule has this name, and `out` holds the value. False leaves
// `out` alone and lets the caller try its next source; true with an empty `out` means a declared
// property with neither value nor default.
bool MapPropertyReader::lookUp(std::string_view reference, const MapValues& defaults,
                               const std::function<std::optional<Json>(std::int64_t, std::string_view)>& objectPart,
                               std::optional<Json>& out) const {
  // Only the first dot splits: "target.post.x" gives the property "target" and the part "post.x",
  // which objectPart can resolve further on the other object.
  const std::size_t dot = reference.find('.');
  const std::string_view name = reference.substr(0, dot);
  const std::string_view part = dot == std::string_view::npos ? std::string_view() : reference.substr(dot + 1);
  const PropertyRule* rule = ruleOf(name);
  if (!rule) return false;
  const std::optional<Json> value = valueOf(*rule, defaults);
  out.reset();
  if (!value) return true;
  if (rule->type == "object") {
    // A bare reference to an object property stands for the object's path.
    out = objectPart(value->get<std::int64_t>(), part.empty() ? "path" : part);
    return true;
  }
  // A choice without a part gives its own text, like a plain property; a part makes sense only for
  // a choice or an object.
  if (!rule->choices || part.empty()) {
    if (!part.empty()) throw MapTemplateError("property " + std::string(name) + " has no part " + quoteText(std::string(part)));
    out = value;
    return true;
  }
  const int index = rule->choices->indexOf(value->get<std::string>());
  // Tested before the choice's own fields, so "index" is the position in the list even if a choice
  // has a field of that name.
  if (part == "index") {
    out = index;
    return true;
  }
  const Json& choice = rule->choices->values[static_cast<std::size_t>(index)];
  if (!choice.contains(part)) {
    throw MapTemplateError("choice " + quoteText(value->get<std::string>()) + " of " + rule->choices->name + " has no " +
                           quoteText(std::string(part)));
  }
  out = choice[std::string(part)];
  return true;
}

}  // namespace furtif
