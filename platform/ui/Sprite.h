// Sprites: the PNG pictures of the sprite folder (assets/sprites), known by file stem.
//
// A sprite is immutable once loaded, so every holder shares one instance; the catalogue reads
// only the PNG header (the front end decodes the pixels when it draws). Scene files name a
// sprite by its stem ("gun" for assets/sprites/gun.png); null means no sprite.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"  // Reflection.h needs the complete type
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/ui/Rect.h"

namespace furtif {

struct Sprite {
  std::string name;
  std::filesystem::path file;
  // Width and height of the picture, pixels.
  Vector2 size{0.0f};

  // The part of the texture the sprite shows: the whole picture.
  Rect textureRect() const { return {0.0f, 0.0f, size.x, size.y}; }
};

using SpriteRef = std::shared_ptr<const Sprite>;

// The sprite `name` from the sprite folder, loaded on first use; null when there is no such
// PNG. Throws FieldError, naming the file, for a file that is not a readable PNG.
SpriteRef findSprite(std::string_view name);

// Where sprites are looked up: the program's assets/sprites unless the program sets another
// folder. Sprites already handed out stay valid; later look-ups read the new folder.
void setSpriteFolder(std::filesystem::path folder);
std::filesystem::path spriteFolder();

// Width and height of a PNG file from its header. Throws FieldError naming the file.
Vector2 readPngSize(const std::filesystem::path& file);

// Scene files: the sprite's name, or null.
void readField(const Json& in, SpriteRef& out, FieldReader&);
void writeField(const SpriteRef& in, Json& out);

}  // namespace furtif
