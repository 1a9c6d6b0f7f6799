// A scene, build list or script file that cannot be used: which file, where in it, what is wrong.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/Quote.h"

namespace furtif {

class Component;

class SceneError : public std::runtime_error {
 public:
  // `where` is a JSON path such as "objects[4].components[1].fields.speed", or "line 3, column 7".
  // Both it and `fault` may hold text from the file: the message escapes what would not print.
  SceneError(const std::filesystem::path& file, const std::string& where, const std::string& fault)
      : std::runtime_error(printable("'" + file.string() + "': " + (where.empty() ? "" : where + ": ") + fault)),
        file_(file),
        where_(where),
        fault_(fault) {}

  const std::filesystem::path& file() const { return file_; }
  const std::string& where() const { return where_; }
  const std::string& fault() const { return fault_; }

 private:
  std::filesystem::path file_;
  std::string where_;
  std::string fault_;
};

// A component of a loaded scene that a service cannot take (a collider beyond the navigation
// bounds, a body past the physics limits). The world turns it into a SceneError naming the
// component's place in the file.
class ComponentError : public std::runtime_error {
 public:
  ComponentError(const Component& component, const std::string& fault)
      : std::runtime_error(fault), component_(&component) {}
  const Component& component() const { return *component_; }

 private:
  const Component* component_;
};

}  // namespace furtif
