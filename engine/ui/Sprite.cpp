/*
 * Finds sprites by file stem and reads their size from the PNG header without decoding the
 * picture. Scene fields go through readField, which asks findSprite; that checks the name, then
 * looks in a shared cache, then on disk. One mutex guards both the cache and the folder.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>
#include "engine/core/AssetsFolder.h"
#include "platform/Quote.h"

namespace furtif {

namespace {

// Sprites are read-only assets shared by every world of the program; the cache only saves
// re-reading PNG headers.
struct Catalogue {
  std::mutex mutex;
  std::filesystem::path folder = assetsFolder() / "sprites";
  std::map<std::string, SpriteRef, std::less<>> loaded;
};

Catalogue& catalogue() {
  static Catalogue instance;
  return instance;
}

// A name from a scene file must stay inside the sprite folder.
bool isPlainName(std::string_view name) {
  // Dots are allowed except in front, so "hero.idle" passes while "../hero" and "ui/hero" do not.
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

}  // namespace

Vector2 readPngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FieldError("sprite " + quoteText(file.string()) + ": cannot be opened");
  // These 24 bytes hold the 8-byte signature, the first chunk's length and its type at offset 12,
  // then width at 16 and height at 20, both big-endian.
  std::array<unsigned char, 24> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (in.gcount() != static_cast<std::streamsize>(header.size()) ||
      !std::equal(signature.begin(), signature.end(), header.begin()) ||
      std::string_view(reinterpret_cast<const char*>(header.data() + 12), 4) != "IHDR") {
    throw FieldError("sprite " + quoteText(file.string()) + ": not a PNG file");
  }
  const std::uint32_t width = bigEndian32(header.data() + 16);
  const std::uint32_t height = bigEndian32(header.data() + 20);
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    throw FieldError("sprite " + quoteText(file.string()) + ": bad picture size in the PNG header");
  }
  return {static_cast<float>(width), static_cast<float>(height)};
}

// Gives null for a bad name or a missing file, but throws FieldError for a file that is not a
// usable PNG. Neither failure is cached, so a file added later is found. The lock is held while
// reading, so two threads cannot load the same sprite twice.
SpriteRef findSprite(std::string_view name) {
  if (!isPlainName(name)) return nullptr;
  Catalogue& c = catalogue();
  std::lock_guard lock(c.mutex);
  if (auto it = c.loaded.find(name); it != c.loaded.end()) return it->second;
  const std::filesystem::path file = c.folder / (std::string(name) + ".png");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  auto sprite = std::make_shared<Sprite>(Sprite{std::string(name), file, readPngSize(file)});
  c.loaded.emplace(std::string(name), sprite);
  return sprite;
}

void setSpriteFolder(std::filesystem::path folder) {
  Catalogue& c = catalogue();
  std::lock_guard lock(c.mutex);
  c.folder = std::move(folder);
  // Cached entries belong to the old folder, where the same name may mean another picture.
  c.loaded.clear();
}

std::filesystem::path spriteFolder() {
  Catalogue& c = catalogue();
  std::lock_guard lock(c.mutex);
  return c.folder;
}

void readField(const Json& in, SpriteRef& out, FieldReader&) {
  if (in.is_null()) {
    out = nullptr;
    return;
  }
  if (!in.is_string()) throw FieldError("a sprite is named by a string (the PNG's file stem) or null");
  const auto name = in.get<std::string>();
  // findSprite would return null here too; testing first tells a malformed name from a missing
  // file.
  if (!isPlainName(name)) throw FieldError("bad sprite name " + quoteText(name) + " (a file stem, no folders)");
  SpriteRef sprite = findSprite(name);
  if (!sprite) {
    // spriteFolder takes the catalogue's mutex itself, which works because findSprite has released
    // it by now.
    throw FieldError("unknown sprite " + quoteText(name) + " (no " + (spriteFolder() / (name + ".png")).string() + ")");
  }
  out = std::move(sprite);
}

void writeField(const SpriteRef& in, Json& out) {
  if (in) {
    out = in->name;
  } else {
    out = nullptr;
  }
}

}  // namespace furtif
