// A scene, build list or script file that cannot be used: which file, where in it, what is wrong.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace furtif {

class SceneError : public std::runtime_error {
 public:
  // `where` is a JSON path such as "objects[4].components[1].fields.speed", or "line 3, column 7".
  SceneError(const std::filesystem::path& file, const std::string& where, const std::string& fault)
      : std::runtime_error("'" + file.string() + "': " + (where.empty() ? "" : where + ": ") + fault),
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

}  // namespace furtif
