// The rewarded-video ad service. Here it is local: headless runs only log each show, the
// desktop front end draws a skippable full-screen card. Results arrive at the start of a later
// frame, never inside `show`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/WorldService.h"

namespace furtif {

class Component;

enum class AdResult : int { Failed = 0, Skipped = 1, Finished = 2 };

// Callbacks of one subscriber; either may be empty.
struct AdsListener {
  std::function<void(const std::string& placement)> ready;
  std::function<void(const std::string& placement, AdResult result)> finished;
};

class Ads : public WorldService {
 public:
  using WorldService::WorldService;

  // Calling it again with the same values does nothing; new values replace the old ones.
  virtual void initialize(std::string gameId, bool testMode) = 0;
  virtual bool isInitialized() const = 0;
  // Shows the video of `placement`. Its result goes to every listener at the start of a later
  // frame: Failed when the service is not initialised or a video is already showing.
  virtual void show(std::string_view placement) = 0;
  virtual bool isShowing() const = 0;

  // Subscribes `owner`'s callbacks; they stop when `owner` is destroyed or unsubscribes.
  virtual void addListener(Component& owner, AdsListener listener) = 0;
  virtual void removeListeners(const Component& owner) = 0;
};

}  // namespace furtif
