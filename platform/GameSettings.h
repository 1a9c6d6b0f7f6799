// The game's few settings that are neither level data nor preferences: where the connectivity
// check goes and what the ad service is told. They come from the settings file
// (assets/settings.json, docs/settings.md) and the command line, and every World holds them in
// its Settings service, so scene reloads keep them.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/WorldService.h"

namespace furtif {

struct GameSettings {
  std::string connectivityUrl = "https://www.google.com/";
  std::string adsGameId = "furtif-local";
  bool adsTestMode = false;
};

// A settings file or value that cannot be used; the message names the file and the key.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a settings file: a JSON object whose keys are all optional ("connectivityUrl",
// "adsGameId", "adsTestMode"); missing keys keep their defaults. Throws SettingsError for a
// file that cannot be read, bad JSON, an unknown key, a wrong type, or an address that is not
// http:// or https://.
GameSettings loadGameSettings(const std::filesystem::path& file);
// The same, then `connectivityUrlOverride` (the command line's --connectivity-url) replaces the
// file's address unless it is empty; a bad override throws SettingsError naming the option.
GameSettings loadGameSettings(const std::filesystem::path& file, std::string_view connectivityUrlOverride);

// Throws SettingsError, naming `where`, unless `url` is an http:// or https:// address with a host.
void checkConnectivityUrl(std::string_view url, std::string_view where);

class Settings : public WorldService {
 public:
  using WorldService::WorldService;
  const GameSettings& game() const { return game_; }
  void setGame(GameSettings settings) { game_ = std::move(settings); }

 private:
  GameSettings game_;
};

}  // namespace furtif
