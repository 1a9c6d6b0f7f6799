// Preferences values: any sequence of writes, deletes and reads with any keys and values (NULs,
// bytes that are not UTF-8, the game's own keys) agrees with a plain map, before and after the
// store is reopened; then, for half the inputs (a scene load costs far more than the store), a
// scene of the build list starts on those values, as a player's stored progress would make it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstdio>
#include <map>

#include "fuzz/FuzzSupport.h"

namespace {

using furtif::Preferences;
using Model = std::map<std::string, Preferences::Value>;

// The keys the game reads, so that mutated values reach its code.
constexpr const char* gameKeys[] = {"Score", "Niveau", "Armes", "lastArme", "Erreur404"};

[[noreturn]] void mismatch(const char* what, const std::string& key) {
  std::fprintf(stderr, "preferences disagree with the model (%s) at a key of %zu bytes\n", what, key.size());
  std::abort();
}

std::string pickKey(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return gameKeys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(gameKeys) - 1)];
  return input.ConsumeRandomLengthString(64);
}

void checkAgainst(const Preferences& prefs, const Model& model) {
  auto entries = prefs.all();
  if (entries.size() != model.size()) mismatch("count", "");
  auto expected = model.begin();
  for (const auto& [key, value] : entries) {
    if (key != expected->first || value != expected->second) mismatch("listing", key);
    ++expected;
  }
}

void applyOperations(FuzzedDataProvider& input, Preferences& prefs, Model& model) {
  for (int i = 0; i < 64 && input.remaining_bytes() > 1; ++i) {
    const std::string key = pickKey(input);
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        const int value = input.ConsumeIntegral<int>();
        prefs.setInt(key, value);
        model[key] = value;
        break;
      }
      case 1: {
        const std::string value = input.ConsumeRandomLengthString(256);
        prefs.setString(key, value);
        model[key] = value;
        break;
      }
      case 2:
        prefs.deleteKey(key);
        model.erase(key);
        break;
      default: {
        auto it = model.find(key);
        const int* number = it == model.end() ? nullptr : std::get_if<int>(&it->second);
        const std::string* text = it == model.end() ? nullptr : std::get_if<std::string>(&it->second);
        if (prefs.hasKey(key) != (it != model.end())) mismatch("hasKey", key);
        if (prefs.getInt(key) != (number ? *number : 0)) mismatch("getInt", key);
        if (prefs.getString(key) != (text ? *text : std::string())) mismatch("getString", key);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace furtif;
  FuzzedDataProvider input(data, size);
  const int scene = input.ConsumeIntegralInRange(0, 9);  // from 5 on: no scene
  const auto store = fuzz::freshStore();
  Model model;
  {
    Preferences prefs(store);
    applyOperations(input, prefs, model);
    checkAgainst(prefs, model);
  }
  // Reopened, as the next start of the game would, and played on.
  Preferences reopened(store);
  checkAgainst(reopened, model);
  if (scene < 5) {
    auto world = fuzz::makeWorld(reopened);
    world->loadSceneNow(scene);
    fuzz::run(*world, 3);
  }
  return 0;
}
