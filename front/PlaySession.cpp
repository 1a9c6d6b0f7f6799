/*
 * Builds a game session in dependency order, then advances it frame by frame. The constructor
 * opens the store, creates the world over it and the front end over the world, and loads the scene
 * last. Each frame() call takes the window's events first, then plays the script, steps the world
 * and draws.
 */
#include "front/PlaySession.h"

#include "engine/scene/SceneLoader.h"
#include "front/FrontEnd.h"
#include "platform/Preferences.h"
#include "platform/World.h"

namespace furtif::front {

PlaySession::PlaySession(const PlayOptions& options, std::ostream& err) : options_(options) {
  const auto buildList = loadBuildList(options_.assets / "scenes.json");
  choice_ = chooseScene(options_.scene, buildList);
  prefs_ = std::make_unique<Preferences>(options_.prefs.empty() ? Preferences::defaultPath() : options_.prefs);
  world_ = std::make_unique<World>(WorldOptions{
      .seed = options_.seed, .preferences = prefs_.get(), .logEcho = &err, .buildList = buildList, .assets = options_.assets});
  world_->log().setShowDebug(options_.verbose);
  world_->service<Settings>().setGame(options_.settings);

  if (options_.script) script_ = Script::load(*options_.script);

  FrontEndOptions frontOptions;
  frontOptions.assets = options_.assets;
  frontOptions.window = {.title = "Furtif", .width = options_.width, .height = options_.height,
                         .hidden = options_.hidden, .vsync = !options_.screenshot};
  frontOptions.sound = !options_.mute && !options_.screenshot;
  frontOptions.offscreen = options_.screenshot.has_value();
  front_ = std::make_unique<FrontEnd>(*world_, frontOptions);
  // Recording starts before the scene loads, which then lays its canvases out on the
  // headless default screen as the replay will; otherwise on the window's real size.
  if (options_.record) front_->startRecording();
  loadChosenScene(*world_, choice_);
  last_ = Clock::now();
}

PlaySession::~PlaySession() = default;

bool PlaySession::frame() {
  const auto started = Clock::now();
  if (!front_->beginFrame()) return false;
  ++frame_;
  const float realDelta = std::chrono::duration<float>(started - last_).count();
  last_ = started;
  if (script_) script_->runFrame(frame_, *world_);
  // A fixed frameTime applies from the first frame on. In real time the first step is 0, so the
  // wait before that frame does not reach the world.
  world_->step(options_.frameTime ? *options_.frameTime : (frame_ == 1 ? 0.0f : realDelta));
  front_->endFrame();
  // With frames = 2 the calls return true, then false; that false comes after a drawn frame, while
  // the one above draws nothing.
  return options_.frames == 0 || frame_ < options_.frames;
}

}  // namespace furtif::front
