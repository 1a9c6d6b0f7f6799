// JSON from scene files, build lists, scripts and the settings file, read within stated limits
// (docs/limits.md): a file is read only up to its size limit, whatever it is (a device, a pipe
// or a link to one), and nesting is refused past a depth limit, so no reader and no message that
// quotes a value can recurse without bound.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "engine/scene/SceneError.h"
#include <nlohmann/json.hpp>

namespace furtif {

using Json = nlohmann::json;

namespace json_limits {
// Bytes of one file; the largest shipped scene is far below it.
inline constexpr std::size_t maxFileBytes = 16 * 1024 * 1024;
// Arrays and objects open at once; a scene object nested in `children` takes two.
inline constexpr int maxDepth = 128;
}  // namespace json_limits

// Parses `file`. Throws SceneError: the file cannot be opened, is larger than the limit, is not
// well-formed JSON, nests too deeply, or holds a number no double can hold (`1e400`); the place
// is "line L, column C".
Json readJsonFile(const std::filesystem::path& file);

// The same for text already in memory; `file` names it in messages.
Json parseJsonText(std::string_view text, const std::filesystem::path& file);

// What a value is, as messages say it: "an object", "an array", "a string", "a boolean", "null",
// "a number".
const char* jsonKindOf(const Json& value);

}  // namespace furtif
