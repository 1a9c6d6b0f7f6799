#include "front/FrontEnd.h"

#include <SDL.h>

#include "front/AudioPlayer.h"
#include "front/Batch2D.h"
#include "front/RenderTarget.h"
#include "front/SceneRenderer.h"
#include "front/SessionRecorder.h"
#include "front/TextCache.h"
#include "platform/Audio.h"

#ifndef FURTIF_SOUNDS_DIR
#define FURTIF_SOUNDS_DIR ""
#endif
#ifndef FURTIF_FONT_FILE
#define FURTIF_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace furtif::front {

FrontEnd::FrontEnd(World& world, const FrontEndOptions& options)
    : world_(world), window_(std::make_unique<Window>(options.window)), debugOverlay_(options.debugOverlay) {
  target_ = std::make_unique<RenderTarget>();
  scene_ = std::make_unique<SceneRenderer>();
  batch_ = std::make_unique<Batch2D>();
  text_ = std::make_unique<TextCache>(FURTIF_FONT_FILE);
  if (options.sound) {
    // A designer's clip in assets/sounds wins over the synthesised one of the same name.
    audio_ = std::make_unique<AudioPlayer>(
        std::vector<std::filesystem::path>{options.assets / "sounds", FURTIF_SOUNDS_DIR}, &world_.log());
  }
  syncScreenSize();
}

FrontEnd::~FrontEnd() = default;

void FrontEnd::syncScreenSize() {
  int width = 0;
  int height = 0;
  window_->drawableSize(width, height);
  if (width <= 0 || height <= 0) return;  // minimised: the game keeps its last size
  Screen& screen = world_.screen();
  screen.width = width;
  screen.height = height;
  screen.orientation = width >= height ? DeviceOrientation::LandscapeLeft : DeviceOrientation::Portrait;
  int pointWidth = 0;
  int pointHeight = 0;
  window_->pointSize(pointWidth, pointHeight);
  float dpi = 96.0f;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_->handle()), &dpi, nullptr, nullptr) == 0 && dpi > 0.0f) {
    screen.dpi = dpi * (pointWidth > 0 ? static_cast<float>(width) / static_cast<float>(pointWidth) : 1.0f);
  }
}

void FrontEnd::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat) break;
      if (event.key.keysym.sym == SDLK_F11) window_->toggleFullscreen();
      else if (event.key.keysym.sym == SDLK_F3) debugOverlay_ = !debugOverlay_;
      break;
    default: break;
  }
}

bool FrontEnd::beginFrame() {
  ++frame_;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  syncScreenSize();
  return !quit_;
}

FrameStats FrontEnd::endFrame() {
  FrameStats stats;
  const Screen& screen = world_.screen();
  target_->resize(screen.width, screen.height);
  target_->bind();
  const SceneStats drawn = scene_->draw(world_, target_->width(), target_->height(), world_.time().delta());
  stats.meshes = drawn.drawn;
  if (auto* sound = world_.findService<Audio>()) {
    std::vector<ClipPlay> plays = sound->takePending();
    if (audio_) audio_->play(plays, scene_->lastView());
  }
  batch_->begin(target_->width(), target_->height());
  batch_->flush();
  stats.uiDrawCalls = batch_->drawCalls();
  text_->endFrame();
  int width = 0;
  int height = 0;
  window_->drawableSize(width, height);
  target_->present(width, height);
  window_->swap();
  return stats;
}

void FrontEnd::writeScreenshot(const std::filesystem::path& file) const { target_->writePng(file); }

std::vector<std::uint8_t> FrontEnd::pixels(int& width, int& height) const {
  width = target_->width();
  height = target_->height();
  return target_->readPixels();
}

void FrontEnd::startRecording() { recorder_ = std::make_unique<SessionRecorder>(world_); }

}  // namespace furtif::front
