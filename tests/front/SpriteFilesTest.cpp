// The committed sprites as the renderer sees them: a PNG that only the header check accepts
// would be drawn as a plain rectangle, and seven look-alike weapon pictures make the selector
// useless.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stb_image.h>

#include "platform/ui/Sprite.h"
#include "player/PlayerWeaponType.h"

namespace furtif::test {
namespace {

const std::filesystem::path spriteDir = std::filesystem::path(FURTIF_ASSETS_DIR) / "sprites";

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<bool> solid;  // alpha above one half, row by row
};

Picture decode(const std::filesystem::path& file) {
  Picture picture;
  int channels = 0;
  std::unique_ptr<unsigned char, decltype(&stbi_image_free)> rgba(
      stbi_load(file.string().c_str(), &picture.width, &picture.height, &channels, 4), stbi_image_free);
  if (!rgba) return {};
  const int count = picture.width * picture.height;
  picture.solid.resize(count);
  for (int i = 0; i < count; ++i) picture.solid[i] = rgba.get()[i * 4 + 3] > 127;
  return picture;
}

bool drawsSomething(const Picture& p) {
  for (bool solid : p.solid) {
    if (solid) return true;
  }
  return false;
}

// Share of the two silhouettes' union that only one of them covers.
double silhouetteDifference(const Picture& a, const Picture& b) {
  int either = 0;
  int onlyOne = 0;
  for (std::size_t i = 0; i < a.solid.size(); ++i) {
    either += a.solid[i] || b.solid[i];
    onlyOne += a.solid[i] != b.solid[i];
  }
  return either == 0 ? 0.0 : double(onlyOne) / either;
}

TEST(SpriteFiles, EveryPngDecodesToItsHeaderSizeAndDrawsSomething) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(spriteDir)) {
    if (entry.path().extension() != ".png") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    const Picture picture = decode(entry.path());
    ASSERT_GT(picture.width, 0) << stbi_failure_reason();
    EXPECT_EQ(Vector2(float(picture.width), float(picture.height)), readPngSize(entry.path()));
    EXPECT_TRUE(drawsSomething(picture));
  }
  EXPECT_GT(files, 0);
}

TEST(SpriteFiles, EachWeaponHasAPictureAndASelectorAndNoTwoPicturesShareAShape) {
  std::vector<Picture> pictures;
  for (const WeaponStats& stats : weaponTable) {
    const std::string name(stats.name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::is_regular_file(spriteDir / ("selecteur_" + name + ".png")));
    pictures.push_back(decode(spriteDir / (name + ".png")));
    ASSERT_TRUE(drawsSomething(pictures.back()));
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      SCOPED_TRACE(std::string(weaponTable[i].name) + " / " + std::string(weaponTable[j].name));
      ASSERT_EQ(pictures[i].width, pictures[j].width);
      ASSERT_EQ(pictures[i].height, pictures[j].height);
      EXPECT_GT(silhouetteDifference(pictures[i], pictures[j]), 0.15);
    }
  }
}

}  // namespace
}  // namespace furtif::test
