// The desktop front end around one World: the window, what draws the scene, the UI and the ad
// card, the sound, and the SDL events turned into the game's input. The engine does not know it
// exists; it reads the engine's model and feeds input into it.
//
// A frame with a front end (the engine's phases are in docs/engine.md):
//   beginFrame()  SDL events: window, screen size, UI presses, touches, keys, axes -> the world
//   world.step()
//   endFrame()    sounds of the frame, then draw scene, debug overlay, UI, ad card; present
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/GamepadMapper.h"
#include "front/KeyRouter.h"
#include "front/UiFocus.h"
#include "front/Window.h"
#include "platform/Ads.h"
#include "platform/World.h"

union SDL_Event;

namespace furtif::front {

class SceneRenderer;
class RenderTarget;
class Batch2D;
class TextCache;
class WorldTextRenderer;
class AudioPlayer;
class SessionRecorder;
class UiRenderer;
class SdlInput;
class AdCard;
class DebugOverlay;
class UiPointer;
class Gamepads;
struct UiAction;

struct FrontEndOptions {
  std::filesystem::path assets;  // folder of scenes.json; sounds/ and sprites/ beside it
  WindowOptions window;
  bool sound = true;
  bool debugOverlay = false;  // F3 toggles it
  // Draw into an offscreen picture (screenshots and pixel reads need one; hidden windows
  // always use one).
  bool offscreen = false;
};

struct FrameStats {
  int meshes = 0;
  int uiDrawCalls = 0;
  int labels = 0;  // world-space texts
};

class FrontEnd : private PadMenu {
 public:
  // Throws DisplayUnavailable without a display.
  FrontEnd(World& world, const FrontEndOptions& options);
  ~FrontEnd() override;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Reads the pending SDL events and hands this frame's input to the world. False once the
  // window was closed.
  bool beginFrame();
  // Plays the frame's sounds and draws it; models are posed on the frame's scaled time.
  FrameStats endFrame();
  const FrameStats& lastFrame() const { return lastFrame_; }
  // Handles one event as beginFrame does (tests push events through SDL and call beginFrame).
  void handle(const SDL_Event& event);

  // Writes the last drawn frame (offscreen only). Throws std::runtime_error naming the file.
  void writeScreenshot(const std::filesystem::path& file) const;
  // RGBA pixels of the last drawn frame, top row first; empty unless drawing offscreen.
  std::vector<std::uint8_t> pixels(int& width, int& height) const;

  // Everything given to the world from now on is also written as a `furtif sim` script. Call
  // it before the scene loads: the scene then loads on the headless default screen, as the
  // replay's does.
  void startRecording();
  SessionRecorder* recorder() const { return recorder_.get(); }

  Window& window() { return *window_; }
  bool quitRequested() const { return quit_; }
  void setDebugOverlay(bool on) { debugOverlay_ = on; }
  bool debugOverlay() const { return debugOverlay_; }
  const AudioPlayer* audio() const { return audio_.get(); }
  const UiPointer& pointer() const { return *pointer_; }
  const AdCard& adCard() const { return *adCard_; }
  const SceneRenderer& sceneRenderer() const { return *scene_; }
  const UiFocus& focus() const { return focus_; }
  const Gamepads& gamepads() const { return *gamepads_; }
  // The sound volume the options ask for (master x effects), applied to every play.
  float volume() const { return volume_; }
  // Lines the debug overlay drew in the last frame (0 while it is off).
  std::size_t debugLines() const;

 private:
  void syncScreenSize();
  // Screen pixels (origin lower-left) of a mouse position in window points.
  Vector2 fromWindowPoints(int x, int y) const;
  // Screen pixels of a touch position given as fractions of the window.
  Vector2 fromWindowFraction(float x, float y) const;
  void fingerDown(int finger, Vector2 point);
  void fingerMove(int finger, Vector2 point);
  void fingerUp(int finger, Vector2 point);
  void apply(const UiAction& action);
  void keyDown(std::int32_t sdlKey);
  void keyUp(std::int32_t sdlKey);
  // The options menu waits for a key: true when `code` was taken for it.
  bool takeListenedKey(int code);
  void act(options::KeyAction action);
  void pressBound(std::string_view operation);
  // The gamepad's menu side (GamepadMapper).
  bool cardShown() const override;
  void closeCard() override;
  void moveFocus(MenuStep step) override;
  void pressFocused() override;
  void feedGamepads();
  // Focus lost, minimised, sent to the background: every finger and key lets go, and a game
  // being played pauses as its pause button would pause it.
  void suspend();
  void applyOptions();
  void adClosed(AdResult result, long long showFrame);
  void record(nlohmann::json action);

  World& world_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<Batch2D> batch_;
  std::unique_ptr<TextCache> text_;
  std::unique_ptr<WorldTextRenderer> labels_;
  FrameStats lastFrame_;
  std::unique_ptr<AudioPlayer> audio_;
  std::unique_ptr<SessionRecorder> recorder_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<UiPointer> pointer_;
  std::unique_ptr<SdlInput> input_;
  std::unique_ptr<AdCard> adCard_;
  std::unique_ptr<DebugOverlay> overlay_;
  std::unique_ptr<Gamepads> gamepads_;
  KeyRouter keys_;
  UiFocus focus_;
  PadState fedPads_;  // the pads' state as last handed to the mapper
  float volume_ = 1.0f;
  std::set<int> cardFingers_;  // fingers that went down on the ad card
  int fedWidth_ = 0;   // the screen size last handed to the input service
  int fedHeight_ = 0;
  bool debugOverlay_ = false;
  bool hidden_ = false;
  std::size_t overlayLines_ = 0;
  bool quit_ = false;
};

}  // namespace furtif::front
