/*
 * Linear searches over a parsed dump; what they return points into the caller's json, which must
 * outlive it.
 */
#include "tests/support/Dump.h"

#include <stdexcept>

namespace furtif::test {

const nlohmann::json* findObject(const nlohmann::json& dump, const std::string& path) {
  // The const operator[] cannot insert a missing key, so a dump must have "objects" and each
  // object a "path".
  for (const auto& object : dump["objects"]) {
    if (object["path"] == path) return &object;
  }
  return nullptr;
}

const nlohmann::json& fieldsOf(const nlohmann::json& dump, const std::string& path, const std::string& type) {
  const nlohmann::json* object = findObject(dump, path);
  if (!object) throw std::runtime_error("no " + path + " in the dump");
  for (const auto& component : (*object)["components"]) {
    if (component["type"] == type) return component["fields"];
  }
  throw std::runtime_error(path + " has no " + type);
}

}  // namespace furtif::test
