/*
 * Opens a world and its front end on a hidden window, runs them in step and reads back the drawn
 * pixels. SetUp skips when no display exists, open() must come before run(), and pixel() reads the
 * image kept by the last run().
 */
#include "tests/front/FrontFixture.h"

namespace furtif::test {

std::filesystem::path frontFixture(const std::string& name) {
  return std::filesystem::path(FURTIF_FRONT_FIXTURES_DIR) / name;
}

namespace {

front::FrontEndOptions windowOptions(int width, int height) {
  front::FrontEndOptions options;
  options.assets = FURTIF_ASSETS_DIR;
  options.window = {.title = "furtif test", .width = width, .height = height, .hidden = true, .vsync = false};
  options.sound = false;
  return options;
}

// Why no window can be opened here, or empty when one can; asked once per test program.
const std::string& displayFault() {
  // A function's static is initialised once, so the probe window opens only for the first test.
  static const std::string fault = [] {
    try {
      TestWorld probe;
      front::FrontEnd window(*probe, windowOptions(64, 64));
      return std::string();
    } catch (const front::DisplayUnavailable& e) {
      // An empty message is replaced, since an empty result means that a window can be opened.
      return std::string(e.what()).empty() ? std::string("unavailable") : std::string(e.what());
    }
  }();
  return fault;
}

}  // namespace

void FrontFixture::SetUp() {
  if (!displayFault().empty()) GTEST_SKIP() << "no display: " << displayFault();
}

void FrontFixture::open(const std::string& scene, int width, int height) {
  world = std::make_unique<TestWorld>();
  front = std::make_unique<front::FrontEnd>(**world, windowOptions(width, height));
  if (!scene.empty()) (*world)->loadSceneFileNow(frontFixture(scene));
}

void FrontFixture::openDemoLevel() {
  // Opened without a scene so that the weapon preferences are in place before the level loads.
  open("", 640, 360);
  (*world)->prefs().setString("Armes", "couteaugun");
  (*world)->prefs().setString("lastArme", "gun");
  (*world)->loadSceneFileNow(asset("scenes/DemoLevel.json"));
  run(1);
}

void FrontFixture::run(int frames, float dt) {
  for (int i = 0; i < frames; ++i) {
    front->beginFrame();
    (*world)->step(dt);
    front->endFrame();
  }
  pixels_ = front->pixels(width_, height_);
}

Rgb FrontFixture::pixel(int x, int y) {
  EXPECT_TRUE(x >= 0 && y >= 0 && x < width_ && y < height_) << x << "," << y;
  // The image is stored top row first: at height 240, y = 0 is row 239. Each pixel takes four
  // bytes.
  const std::size_t row = static_cast<std::size_t>(height_ - 1 - y);
  const std::size_t at = (row * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
  return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

}  // namespace furtif::test
