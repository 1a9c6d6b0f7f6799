// Text labels rendered with SDL2_ttf (DejaVu Sans, UTF-8) into textures, kept while they are
// used: a label that keeps its text costs one texture for its whole life.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "front/Gl.h"

typedef struct _TTF_Font TTF_Font;

namespace furtif::front {

struct TextTexture {
  GlTexture texture;
  int width = 0;   // pixels
  int height = 0;
  std::uint64_t lastUsed = 0;
};

class TextCache {
 public:
  // Throws std::runtime_error naming the font file when it cannot be opened.
  explicit TextCache(std::filesystem::path fontFile);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // White text of `pixelSize`, wrapped at `wrapWidth` pixels (0: only at line breaks). Null
  // for empty text. Invalid UTF-8 is drawn as far as SDL_ttf can read it.
  const TextTexture* render(const std::string& text, int pixelSize, int wrapWidth = 0);
  // Drops what was not used in the last `frames` frames; call once per frame.
  void endFrame(std::uint64_t frames = 120);
  std::size_t size() const { return textures_.size(); }

 private:
  TTF_Font* font(int pixelSize);

  std::filesystem::path fontFile_;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::tuple<std::string, int, int>, TextTexture> textures_;
  std::uint64_t frame_ = 0;
};

}  // namespace furtif::front
