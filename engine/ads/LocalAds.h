// The local rewarded-video service.
//
// Without a presenter (headless) a show completes at once: its result is the next one queued
// with `queueResult` (scripts, tests), else Finished when initialised and Failed when not, and
// one log line says so. With a presenter (the desktop front end's full-screen card) the video
// lasts until the presenter calls `finish`. Either way the listeners hear of it at the start of
// the next frame, followed by a "ready" for that placement. The service knows no placement
// before it is first shown; an initialisation with new values announces every known one ready.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/Ads.h"
#include "platform/Object.h"

namespace furtif {

struct AdShowRequest {
  std::string placement;
  std::string gameId;
  bool testMode = false;
};

class LocalAds final : public Ads {
 public:
  // Draws the video. It must call `finish` once, on the game thread, when the card closes;
  // a call after the world is gone, or a second call, is ignored.
  using Presenter = std::function<void(const AdShowRequest& request, std::function<void(AdResult)> finish)>;

  explicit LocalAds(World& world);
  ~LocalAds() override;
  static LocalAds& of(World& world);

  void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
  // Decides the result of a coming show, first queued first used; it takes precedence over
  // the presenter.
  void queueResult(AdResult result) { queuedResults_.push_back(result); }

  void initialize(std::string gameId, bool testMode) override;
  bool isInitialized() const override { return initialized_; }
  void show(std::string_view placement) override;
  bool isShowing() const override { return showing_; }
  void addListener(Component& owner, AdsListener listener) override;
  void removeListeners(const Component& owner) override;

  void beginFrame() override;

 private:
  struct Subscriber {
    Ref<Component> owner;
    AdsListener callbacks;
  };
  struct Notice {
    std::string placement;
    bool isResult = false;
    AdResult result = AdResult::Failed;
  };

  void finishShow(const std::string& placement, AdResult result);
  void deliver(const Notice& notice);
  std::string describe() const;

  Presenter presenter_;
  std::deque<AdResult> queuedResults_;
  std::vector<Subscriber> subscribers_;
  std::vector<Notice> notices_;
  std::vector<std::string> knownPlacements_;  // every placement shown so far
  std::string gameId_;
  bool testMode_ = false;
  bool initialized_ = false;
  bool showing_ = false;
  // Lets a presenter's `finish` outlive this service safely.
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

}  // namespace furtif
