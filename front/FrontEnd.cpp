/*
 * Runs the window side of a frame around the game's own update: beginFrame turns SDL events into
 * game input, and endFrame draws the world, plays its sounds and shows the picture. Taps are
 * offered to the ad card first, then to the UI, then to the game, and a finger stays with whoever
 * took it until it lifts. Button presses from taps, keys and focus meet in apply, so a recording
 * sees them in one form. fedWidth_ and fedHeight_ hold the drawable size last given to the game
 * and serve the pointer conversions.
 */
#include "front/FrontEnd.h"

#include <SDL.h>

#include "engine/ads/LocalAds.h"
#include "engine/input/InputService.h"
#include "front/AdCard.h"
#include "front/AudioPlayer.h"
#include "front/Batch2D.h"
#include "engine/ui/BoundButtons.h"
#include "front/Gamepads.h"
#include "front/DebugOverlay.h"
#include "front/Gl.h"
#include "front/RenderTarget.h"
#include "front/SceneRenderer.h"
#include "front/SdlInput.h"
#include "front/SessionRecorder.h"
#include "front/TextCache.h"
#include "front/WorldTextRenderer.h"
#include "front/UiPointer.h"
#include "front/UiRenderer.h"
#include "platform/Audio.h"
#include "platform/GameOptions.h"

#ifndef FURTIF_SOUNDS_DIR
#define FURTIF_SOUNDS_DIR ""
#endif
#ifndef FURTIF_FONT_FILE
#define FURTIF_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace furtif::front {

// The window comes first because the OpenGL objects made below need its context, and the batch and
// text cache come before the renderers that are built on them.
FrontEnd::FrontEnd(World& world, const FrontEndOptions& options)
    : world_(world),
      window_(std::make_unique<Window>(options.window)),
      debugOverlay_(options.debugOverlay),
      hidden_(options.window.hidden) {
  target_ = std::make_unique<RenderTarget>(options.offscreen || options.window.hidden);
  scene_ = std::make_unique<SceneRenderer>();
  batch_ = std::make_unique<Batch2D>();
  text_ = std::make_unique<TextCache>(FURTIF_FONT_FILE);
  if (options.sound) {
    // A designer's clip in assets/sounds wins over the synthesised one of the same name.
    audio_ = std::make_unique<AudioPlayer>(
        std::vector<std::filesystem::path>{options.assets / "sounds", FURTIF_SOUNDS_DIR}, &world_.log());
  }
  ui_ = std::make_unique<UiRenderer>(*batch_, *text_);
  labels_ = std::make_unique<WorldTextRenderer>(*batch_, *text_);
  pointer_ = std::make_unique<UiPointer>();
  input_ = std::make_unique<SdlInput>(world_);
  adCard_ = std::make_unique<AdCard>();
  overlay_ = std::make_unique<DebugOverlay>();
  gamepads_ = std::make_unique<Gamepads>();
  GamepadMapper::of(world_).setMenu(this);
  // The callback holds this, so the destructor must take it back.
  if (world_.findService<Ads>()) {
    LocalAds::of(world_).setPresenter([this](const AdShowRequest& request, std::function<void(AdResult)> finish) {
      adCard_->show(request, std::move(finish), world_.time().frameCount());
    });
  }
  // The scene about to load lays its canvases out for the window's real size.
  int width = 0;
  int height = 0;
  window_->drawableSize(width, height);
  // Written straight to the screen and remembered as fed, so the first sync does not send the same
  // size again as input.
  if (width > 0 && height > 0) {
    world_.screen().width = fedWidth_ = width;
    world_.screen().height = fedHeight_ = height;
  }
  applyOptions();
}

FrontEnd::~FrontEnd() {
  // The world outlives its front end: nothing of it may call back in here.
  if (world_.findService<Ads>()) LocalAds::of(world_).setPresenter(nullptr);
  if (world_.findService<Input>()) InputService::of(world_).setRecorder(nullptr);
  if (world_.findService<GamepadMapper>()) {
    GamepadMapper::of(world_).setMenu(nullptr);
    GamepadMapper::of(world_).setRecorder(nullptr);
  }
}

// ---- Input ----------------------------------------------------------------------------------

void FrontEnd::syncScreenSize() {
  int width = 0;
  int height = 0;
  window_->drawableSize(width, height);
  // Minimised: the game keeps its last size.
  if (width <= 0 || height <= 0 || (width == fedWidth_ && height == fedHeight_)) return;
  fedWidth_ = width;
  fedHeight_ = height;
  input_->screenSize(width, height);
}

Vector2 FrontEnd::fromWindowPoints(int x, int y) const {
  int pointWidth = 0;
  int pointHeight = 0;
  window_->pointSize(pointWidth, pointHeight);
  // The screen the game is about to see: the drawable's pixels, fed at the last sync.
  const auto width = static_cast<float>(fedWidth_);
  const auto height = static_cast<float>(fedHeight_);
  // Points and pixels differ on high-density screens: with 800x600 points on 1600x1200 pixels, the
  // point (0, 0) becomes (1, 1199).
  const float sx = pointWidth > 0 ? width / static_cast<float>(pointWidth) : 1.0f;
  const float sy = pointHeight > 0 ? height / static_cast<float>(pointHeight) : 1.0f;
  // Pixel centres, and y turned to grow upward.
  return {(static_cast<float>(x) + 0.5f) * sx, height - (static_cast<float>(y) + 0.5f) * sy};
}

// Touches come as fractions of the window with y down: y = 0.25 on a height of 1000 gives 750.
Vector2 FrontEnd::fromWindowFraction(float x, float y) const {
  return {x * static_cast<float>(fedWidth_), (1.0f - y) * static_cast<float>(fedHeight_)};
}

// Does nothing unless a recording runs. Input is handled before the frame that will see it, hence
// the count plus one.
void FrontEnd::record(nlohmann::json action) {
  if (recorder_) recorder_->add(world_.time().frameCount() + 1, std::move(action));
}

void FrontEnd::apply(const UiAction& action) {
  // The control may have been destroyed since the action was made; then nothing is recorded or
  // done.
  GameObject* object = action.control.get();
  if (!object) return;
  if (action.kind == UiAction::Kind::Press) {
    // Recorded before the press, which may change the scene or its objects, and recorded even if
    // the button refuses it.
    record({{"do", "press"}, {"object", object->path()}});
    if (auto* button = object->getComponent<Button>(); button && !button->press()) {
      world_.log().info("button '" + object->path() + "' did not take the press");
    }
  } else {
    record({{"do", "choose"}, {"object", object->path()}, {"value", action.value}});
    if (auto* dropdown = object->getComponent<Dropdown>()) dropdown->choose(action.value);
  }
}

namespace {

const char* adResultName(AdResult result) {
  switch (result) {
    case AdResult::Failed: return "Failed";
    case AdResult::Skipped: return "Skipped";
    case AdResult::Finished: return "Finished";
  }
  return "Failed";
}

}  // namespace

void FrontEnd::adClosed(AdResult result, long long showFrame) {
  // Headless, the service takes a queued result at the show itself: the replay queues it
  // just before the frame that asked for the video.
  if (recorder_) recorder_->add(std::max(showFrame, 1LL), {{"do", "ad"}, {"result", adResultName(result)}});
}

void FrontEnd::fingerDown(int finger, Vector2 point) {
  // Pointing takes over from the keys, so the focus mark goes away.
  focus_.hide();
  if (adCard_->visible()) {
    adCard_->down(point, world_.screen().width, world_.screen().height);
    // Remembered by finger, so its moves and lift stay with the card even if Escape closes it
    // meanwhile.
    cardFingers_.insert(finger);
    return;
  }
  if (pointer_->down(world_, finger, point)) return;
  input_->fingerDown(finger, point);
}

void FrontEnd::fingerMove(int finger, Vector2 point) {
  // Moves of fingers held by the card or the UI must not reach the game.
  if (cardFingers_.count(finger) || pointer_->owns(finger)) return;
  input_->fingerMove(finger, point);
}

void FrontEnd::fingerUp(int finger, Vector2 point) {
  if (cardFingers_.erase(finger)) {
    // Read first, because closing the card empties it and showFrame would return 0.
    const long long showFrame = adCard_->showFrame();
    if (auto result = adCard_->up(point, world_.screen().width, world_.screen().height)) adClosed(*result, showFrame);
    return;
  }
  std::optional<UiAction> action;
  if (pointer_->up(world_, finger, point, action)) {
    if (action) apply(*action);
    return;
  }
  input_->fingerUp(finger, point);
}

void FrontEnd::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: quit_ = true; break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: suspend(); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED) suspend();
      break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also sends touches as mouse events under SDL_TOUCH_MOUSEID; without this test one
      // touch would count twice.
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
        fingerDown(mouseFinger, fromWindowPoints(event.button.x, event.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      // Only drags matter: the mouse acts as one finger, which is down while the left button is.
      if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK)) {
        fingerMove(mouseFinger, fromWindowPoints(event.motion.x, event.motion.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
        fingerUp(mouseFinger, fromWindowPoints(event.button.x, event.button.y));
      }
      break;
    case SDL_FINGERDOWN:
      // true asks for a number for a new finger; the later events pass false and ignore a finger
      // with a negative number.
      fingerDown(input_->touchFinger(event.tfinger.touchId, event.tfinger.fingerId, true),
                 fromWindowFraction(event.tfinger.x, event.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      if (int finger = input_->touchFinger(event.tfinger.touchId, event.tfinger.fingerId, false); finger >= 0) {
        fingerMove(finger, fromWindowFraction(event.tfinger.x, event.tfinger.y));
      }
      break;
    case SDL_FINGERUP:
      if (int finger = input_->touchFinger(event.tfinger.touchId, event.tfinger.fingerId, false); finger >= 0) {
        fingerUp(finger, fromWindowFraction(event.tfinger.x, event.tfinger.y));
        input_->releaseTouchFinger(event.tfinger.touchId, event.tfinger.fingerId);
      }
      break;
    case SDL_KEYDOWN:
      // A held key repeats its down event; only the first counts.
      if (!event.key.repeat) keyDown(event.key.keysym.sym);
      break;
    case SDL_KEYUP: keyUp(event.key.keysym.sym); break;
    // Here cdevice.which is a device index, but in the removed event it is an instance id.
    case SDL_CONTROLLERDEVICEADDED: gamepads_->added(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: gamepads_->removed(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN: gamepads_->buttonWentDown(event.cbutton.button); break;
    default: break;
  }
}

// ---- Keys and gamepads ----------------------------------------------------------------------

bool FrontEnd::takeListenedKey(int code) {
  Preferences& prefs = world_.prefs();
  const std::string listening = prefs.getString(options::listenKey);
  // The preferences name the action that waits for a new key; with none waiting, the key goes on
  // to its usual use.
  const options::KeyActionInfo* info = options::keyActionNamed(listening);
  if (!info) return false;
  // Escape gives up; a key without a name cannot be stored.
  if (code != keys::Escape && !keyName(code).empty()) options::assignKey(prefs, *info, code);
  // Escape and named keys end the wait. A nameless key is swallowed and the wait goes on.
  if (code == keys::Escape || !keyName(code).empty()) prefs.setString(options::listenKey, "");
  return true;
}

void FrontEnd::keyDown(std::int32_t sdlKey) {
  // The front end's own keys never reach the game.
  if (sdlKey == SDLK_F11) {
    // Only the preference is switched; a direct change to the window would be undone by the next
    // applyOptions.
    world_.prefs().setInt(options::fullscreenKey, window_->fullscreen() ? 0 : 1);
    applyOptions();
    return;
  }
  if (sdlKey == SDLK_F3) {
    debugOverlay_ = !debugOverlay_;
    return;
  }
  if (sdlKey == SDLK_ESCAPE && adCard_->visible()) {
    closeCard();
    return;
  }
  const int code = gameKeyCode(sdlKey);
  if (code < 0 || takeListenedKey(code)) return;
  keys_.reload(world_.prefs());
  const std::vector<options::KeyAction> actions = keys_.actionsOf(code);
  std::vector<int> ruleKeys;
  for (options::KeyAction action : actions) {
    if (const int ruleKey = KeyRouter::ruleKeyOf(action); ruleKey >= 0) ruleKeys.push_back(ruleKey);
  }
  // A key bound to nothing passes under its own code, unless readByRules claims that code.
  if (actions.empty() && !KeyRouter::readByRules(code)) ruleKeys.push_back(code);
  for (int ruleKey : keys_.pressed(sdlKey, ruleKeys)) InputService::of(world_).keyPressed(ruleKey);
  for (options::KeyAction action : actions) act(action);
  // Return and Tab work in menus only while nothing is bound to them, or one press would act
  // twice.
  if (!playing(world_) && actions.empty()) {
    if (code == keys::Return) pressFocused();
    if (code == keys::Tab) focus_.move(world_, FocusMove::Next);
  }
}

void FrontEnd::keyUp(std::int32_t sdlKey) {
  // Looked up by SDL key alone, not by the current bindings, so a key rebound while held can still
  // be released.
  for (int ruleKey : keys_.released(sdlKey)) InputService::of(world_).keyReleased(ruleKey);
}

void FrontEnd::act(options::KeyAction action) {
  using options::KeyAction;
  const bool inMenu = !playing(world_);
  switch (action) {
    case KeyAction::Up: if (inMenu) focus_.move(world_, FocusMove::Up); break;
    case KeyAction::Down: if (inMenu) focus_.move(world_, FocusMove::Down); break;
    case KeyAction::Left: if (inMenu) focus_.move(world_, FocusMove::Left); break;
    case KeyAction::Right: if (inMenu) focus_.move(world_, FocusMove::Right); break;
    case KeyAction::Weapon1:
    case KeyAction::Weapon2:
      break;  // the key holds the rules' key itself
    // One action with two uses: it presses the focused control in a menu and HitButtonA in play.
    case KeyAction::Attack:
      if (inMenu) pressFocused();
      else pressBound("HitButtonA");
      break;
    case KeyAction::Pause: pressBound("PauseButton"); break;
    case KeyAction::Menu:
      if (world_.currentSceneIndex() != 0 && !world_.buildList().empty()) world_.loadScene(0);
      break;
  }
}

// Goes through apply like a tap, so it is recorded; without a button bound to the operation
// nothing happens.
void FrontEnd::pressBound(std::string_view operation) {
  if (Button* button = boundButton(world_, operation)) apply(UiAction{UiAction::Kind::Press, refTo(&button->gameObject()), 0});
}

void FrontEnd::pressFocused() {
  if (std::optional<UiAction> action = focus_.press(world_)) apply(*action);
}

void FrontEnd::feedGamepads() {
  // Only what the pads changed: a script played in the window (`play --script`) holds the pad
  // in its own state until a real pad moves.
  const PadState pads = gamepads_->state();
  if (pads == fedPads_) return;
  fedPads_ = pads;
  GamepadMapper::of(world_).setState(pads);
}

bool FrontEnd::cardShown() const { return adCard_->visible(); }

void FrontEnd::closeCard() {
  const long long showFrame = adCard_->showFrame();
  adClosed(adCard_->close(), showFrame);
}

void FrontEnd::moveFocus(MenuStep step) {
  switch (step) {
    case MenuStep::Up: focus_.move(world_, FocusMove::Up); break;
    case MenuStep::Down: focus_.move(world_, FocusMove::Down); break;
    case MenuStep::Left: focus_.move(world_, FocusMove::Left); break;
    case MenuStep::Right: focus_.move(world_, FocusMove::Right); break;
  }
}

void FrontEnd::suspend() {
  // A centred pad first, so that a replay lets go of the gamepad's fingers here too.
  GamepadMapper::of(world_).setState(fedPads_ = PadState{});
  // Releases may go to another window while this one is in the background, so everything held is
  // let go now.
  pointer_->releaseAll();
  input_->releaseAll();
  keys_.releaseAll();
  if (playing(world_)) pressBound("PauseButton");
}

// Called every frame, so a preference changed anywhere takes effect by the next one.
void FrontEnd::applyOptions() {
  const Preferences& prefs = world_.prefs();
  // The two settings multiply: 0.5 and 0.5 play at 0.25.
  volume_ = options::volume(prefs, options::masterVolumeKey) * options::volume(prefs, options::effectsVolumeKey);
  if (audio_) audio_->setVolume(volume_);
  window_->setFullscreen(options::flag(prefs, options::fullscreenKey, false));
}

bool FrontEnd::beginFrame() {
  // Synced before the events, because their positions are converted with the size fed here.
  syncScreenSize();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  feedGamepads();
  applyOptions();
  syncScreenSize();  // a resize among the events
  return !quit_;
}

// ---- Output ---------------------------------------------------------------------------------

FrameStats FrontEnd::endFrame() {
  FrameStats stats;
  const Screen& screen = world_.screen();
  // The picture has the size the game works with, even if the window has changed since; present
  // gets the window's real size separately.
  target_->resize(screen.width, screen.height);
  target_->bind();
  // Comes before the rest, as the overlay, the sounds and the labels use the view it leaves in
  // lastView.
  const SceneStats drawn = scene_->draw(world_, target_->width(), target_->height(), world_.time().delta());
  stats.meshes = drawn.drawn;
  overlayLines_ = 0;
  if (debugOverlay_) {
    overlay_->gather(world_);
    overlay_->draw(scene_->lastView());
    overlayLines_ = overlay_->lineCount();
  }
  if (auto* sound = world_.findService<Audio>()) {
    // Taken even with sound off, so that plays do not pile up.
    const std::vector<ClipPlay> plays = sound->takePending();
    if (audio_) {
      audio_->play(plays, scene_->lastView());
      audio_->keepAmbient(sound->ambient());
    }
  }
  // Drawing order is stacking order: labels, UI, focus mark, then the card on top.
  batch_->begin(target_->width(), target_->height());
  stats.labels = labels_->draw(world_, scene_->lastView(), target_->width(), target_->height());
  ui_->draw(world_, pointer_->openList());
  focus_.draw(*batch_);
  // Unscaled time keeps the countdown running while game time is slowed or stopped.
  adCard_->advance(world_.time().unscaledDelta());
  adCard_->draw(*batch_, *text_, target_->width(), target_->height());
  // Must come before the draw calls are counted and the picture is shown, or the last batch is
  // missing from both.
  batch_->flush();
  stats.uiDrawCalls = batch_->drawCalls();
  text_->endFrame();
  int width = 0;
  int height = 0;
  window_->drawableSize(width, height);
  // Nobody looks at a hidden window: its frames stay in the offscreen picture. Without a swap
  // nothing ends the frame for the driver, which would keep every frame's uploads queued, so
  // the frame is flushed instead.
  if (!hidden_) {
    target_->present(width, height);
    window_->swap();
  } else {
    glFlush();
  }
  lastFrame_ = stats;
  return stats;
}

std::size_t FrontEnd::debugLines() const { return overlayLines_; }

void FrontEnd::writeScreenshot(const std::filesystem::path& file) const { target_->writePng(file); }

std::vector<std::uint8_t> FrontEnd::pixels(int& width, int& height) const {
  width = target_->width();
  height = target_->height();
  return target_->readPixels();
}

void FrontEnd::startRecording() {
  // Must exist before the callbacks below are set, as they use it unchecked.
  recorder_ = std::make_unique<SessionRecorder>(world_);
  InputService::of(world_).setRecorder([this](const nlohmann::json& action) { recorder_->addStamped(action); });
  GamepadMapper::of(world_).setRecorder([this](const nlohmann::json& action) { recorder_->addStamped(action); });
  // A replay starts on the headless default screen; the real size then arrives as the
  // session's first input, exactly as it will in the replay.
  world_.screen() = Screen{};
  // The default size counts as already fed, so the sync records the window's size only if it
  // differs; a replay starts with the default anyway.
  fedWidth_ = world_.screen().width;
  fedHeight_ = world_.screen().height;
  syncScreenSize();
}

}  // namespace furtif::front
