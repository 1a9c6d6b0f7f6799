// Reading `furtif sim --dump` files in tests.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace furtif::test {

// The object at `path`, or null.
const nlohmann::json* findObject(const nlohmann::json& dump, const std::string& path);
// The fields of the component `type` on the object at `path`; throws when either is missing.
const nlohmann::json& fieldsOf(const nlohmann::json& dump, const std::string& path, const std::string& type);

}  // namespace furtif::test
