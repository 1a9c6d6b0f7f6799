// The settings file and the connectivity address: read or refused with a SettingsError.
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/GameSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace furtif;
  const auto file = fuzz::writeInput("settings.json", data, size);
  try {
    const GameSettings settings = loadGameSettings(file);
    // What was accepted must pass the check it passed, as an override would.
    checkConnectivityUrl(settings.connectivityUrl, "read back");
  } catch (const SettingsError&) {
  }
  try {
    checkConnectivityUrl(std::string_view(reinterpret_cast<const char*>(data), size), "--connectivity-url");
  } catch (const SettingsError&) {
  }
  return 0;
}
