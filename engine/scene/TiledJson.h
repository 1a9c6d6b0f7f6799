// Reading a Tiled JSON file (map or tileset) member by member: every value is checked for its
// kind before use, and every refusal names the file and the JSON path of the value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/JsonFile.h"
#include "engine/scene/SceneError.h"

namespace furtif {

class TiledJson {
 public:
  explicit TiledJson(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }

  [[noreturn]] void fail(const std::string& where, const std::string& fault) const {
    throw SceneError(file_, where, fault);
  }

  // `object[key]` or null; `object` must be a JSON object (checked by the caller's own read).
  const Json* find(const Json& object, std::string_view key) const;
  const Json& require(const Json& object, std::string_view key, const std::string& where) const;
  const Json& requireObject(const Json& value, const std::string& where) const;

  const Json& array(const Json& object, std::string_view key, const std::string& where) const;
  std::string text(const Json& object, std::string_view key, const std::string& where) const;
  std::optional<std::string> optionalText(const Json& object, std::string_view key, const std::string& where) const;
  // An integer in low..high.
  std::int64_t integer(const Json& object, std::string_view key, const std::string& where, std::int64_t low,
                       std::int64_t high) const;
  // A finite number; absent reads `absent`.
  double number(const Json& object, std::string_view key, const std::string& where, double absent) const;
  bool flag(const Json& object, std::string_view key, const std::string& where, bool absent) const;

  static std::string member(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
  }
  static std::string item(const std::string& where, std::size_t index) {
    return where + "[" + std::to_string(index) + "]";
  }

 private:
  std::filesystem::path file_;
};

}  // namespace furtif
