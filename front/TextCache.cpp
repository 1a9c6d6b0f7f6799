/*
 * Renders labels to textures and keeps them, keyed by text, pixel size and wrap width, next to one
 * open font per size. A hit in render stamps the entry with the current frame, and endFrame
 * advances that frame and drops entries whose stamp is too old.
 */
#include "front/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>
#include <stdexcept>

namespace furtif::front {

namespace {

constexpr int smallestPixelSize = 4;
constexpr int largestPixelSize = 512;

}  // namespace

TextCache::TextCache(std::filesystem::path fontFile) : fontFile_(std::move(fontFile)) {
  if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  // Opening one size up front makes a bad font file fail here. The destructor does not run when a
  // constructor throws, so SDL_ttf is shut down by hand.
  if (!font(16)) {
    TTF_Quit();
    throw std::runtime_error("cannot open the font '" + fontFile_.string() + "': " + TTF_GetError());
  }
}

TextCache::~TextCache() {
  textures_.clear();
  // Fonts have to be closed while SDL_ttf is still running.
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  TTF_Quit();
}

TTF_Font* TextCache::font(int pixelSize) {
  pixelSize = std::clamp(pixelSize, smallestPixelSize, largestPixelSize);
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  TTF_Font* opened = TTF_OpenFont(fontFile_.string().c_str(), pixelSize);
  // A failed open is not remembered, so the next call tries again.
  if (opened) fonts_.emplace(pixelSize, opened);
  return opened;
}

const TextTexture* TextCache::render(const std::string& text, int pixelSize, int wrapWidth) {
  if (text.empty()) return nullptr;
  // Clamped before the key is built, so sizes 600 and 512 share one texture.
  pixelSize = std::clamp(pixelSize, smallestPixelSize, largestPixelSize);
  wrapWidth = std::max(wrapWidth, 0);
  auto key = std::make_tuple(text, pixelSize, wrapWidth);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* f = font(pixelSize);
  if (!f) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrapWidth));
  if (!rendered) return nullptr;
  // RGBA32 names the byte order R, G, B, A whatever the host byte order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return nullptr;
  // Surface rows can be padded to a longer pitch, so they are copied one by one into a tightly
  // packed buffer.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    std::copy_n(row, rgba->w * 4, pixels.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
  }
  SDL_UnlockSurface(rgba);
  TextTexture entry;
  entry.width = rgba->w;
  entry.height = rgba->h;
  entry.texture = uploadTexture(rgba->w, rgba->h, pixels.data());
  entry.lastUsed = frame_;
  SDL_FreeSurface(rgba);
  // Map entries do not move on later inserts, so the pointer holds until endFrame drops the entry.
  return &textures_.emplace(std::move(key), std::move(entry)).first->second;
}

void TextCache::endFrame(std::uint64_t frames) {
  ++frame_;
  // With 120 frames, a label last used in frame 10 survives frame 130 and goes at 131.
  std::erase_if(textures_, [&](const auto& item) { return frame_ - item.second.lastUsed > frames; });
}

}  // namespace furtif::front
