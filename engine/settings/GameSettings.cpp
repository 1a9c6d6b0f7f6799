/*
 * Loads the game's settings from a JSON file, refusing unknown keys, wrong types and unusable
 * connectivity addresses with a SettingsError. The file is parsed by the reader the scenes use,
 * then each key is checked and copied over the defaults in GameSettings. A second overload lets a
 * command-line address replace the one from the file after the same check.
 */
#include "platform/GameSettings.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/scene/JsonFile.h"
#include "platform/Quote.h"
#include "platform/World.h"

namespace furtif {
namespace {

// Builds "file: key: fault". An empty key drops the middle part, for faults of the document as a
// whole.
[[noreturn]] void fail(const std::filesystem::path& file, std::string_view key, const std::string& fault) {
  std::string where = file.string();
  if (!key.empty()) where += ": " + std::string(key);
  throw SettingsError(where + ": " + fault);
}

std::string readString(const Json& value, const std::filesystem::path& file, std::string_view key) {
  if (!value.is_string()) fail(file, key, "expected a string, got " + std::string(value.type_name()));
  return value.get<std::string>();
}

// Schemes are case-insensitive: "HTTP://" is as valid as "http://".
bool startsWith(std::string_view text, std::string_view prefix) {
  // Only `text` is lowered, so `prefix` has to be given in lower case.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

void checkConnectivityUrl(std::string_view url, std::string_view where) {
  std::string_view rest;
  if (startsWith(url, "http://")) {
    rest = url.substr(7);
  } else if (startsWith(url, "https://")) {
    rest = url.substr(8);
  } else {
    throw SettingsError(std::string(where) + ": " + quoteText(std::string(url)) + " is not an http:// or https:// address");
  }
  if (rest.empty() || rest.front() == '/') {
    throw SettingsError(std::string(where) + ": " + quoteText(std::string(url)) + " has no host");
  }
}

GameSettings loadGameSettings(const std::filesystem::path& file) {
  Json root;
  try {
    root = readJsonFile(file);
  } catch (const SceneError& e) {
    // The shared reader's limits and places; the settings keep their own error type.
    throw SettingsError(e.what());
  }
  if (!root.is_object()) fail(file, {}, "expected a JSON object");

  GameSettings settings;
  // Keys missing from the file keep their GameSettings defaults.
  for (const auto& [key, value] : root.items()) {
    if (key == "connectivityUrl") {
      settings.connectivityUrl = readString(value, file, key);
      // The key is added to the path by hand so that the message reads like those of fail().
      checkConnectivityUrl(settings.connectivityUrl, file.string() + ": connectivityUrl");
    } else if (key == "adsGameId") {
      settings.adsGameId = readString(value, file, key);
    } else if (key == "adsTestMode") {
      if (!value.is_boolean()) fail(file, key, "expected true or false, got " + std::string(value.type_name()));
      settings.adsTestMode = value.get<bool>();
    } else {
      fail(file, key, "unknown setting (known: connectivityUrl, adsGameId, adsTestMode)");
    }
  }
  return settings;
}

GameSettings loadGameSettings(const std::filesystem::path& file, std::string_view connectivityUrlOverride) {
  // The file is loaded and checked in full first, so a faulty one is refused even when an override
  // is given.
  GameSettings settings = loadGameSettings(file);
  if (!connectivityUrlOverride.empty()) {
    // Checked before it is stored; an empty override leaves the file's address in place.
    checkConnectivityUrl(connectivityUrlOverride, "--connectivity-url");
    settings.connectivityUrl = std::string(connectivityUrlOverride);
  }
  return settings;
}

FURTIF_SERVICE(Settings, Settings, 50)

}  // namespace furtif
