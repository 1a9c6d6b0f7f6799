/*
 * Settles video requests and reports them later through queued notices. `show` decides a request
 * at once, or hands it to the presenter, whose callback decides it when the video closes. Results
 * and "ready" notices collect in `notices_` until `beginFrame` delivers them, so neither `show`
 * nor `initialize` calls a listener itself.
 */
#include "engine/ads/LocalAds.h"

#include <algorithm>

#include "platform/Component.h"
#include "platform/World.h"

namespace furtif {
namespace {

const char* resultName(AdResult result) {
  switch (result) {
    case AdResult::Failed: return "Failed";
    case AdResult::Skipped: return "Skipped";
    case AdResult::Finished: return "Finished";
  }
  return "?";
}

}  // namespace

LocalAds::LocalAds(World& world) : Ads(world) {}

// A `finish` still held by the presenter checks this flag before it touches the service.
LocalAds::~LocalAds() { token_->alive = false; }

// The cast is unchecked: the world's Ads service must be a LocalAds.
LocalAds& LocalAds::of(World& world) { return static_cast<LocalAds&>(world.service<Ads>()); }

std::string LocalAds::describe() const {
  return "game '" + gameId_ + "'" + (testMode_ ? ", test mode" : "");
}

void LocalAds::initialize(std::string gameId, bool testMode) {
  if (initialized_ && gameId == gameId_ && testMode == testMode_) return;
  gameId_ = std::move(gameId);
  testMode_ = testMode;
  initialized_ = true;
  world().log().debug("ads: initialised, " + describe());
  for (const std::string& placement : knownPlacements_) notices_.push_back({placement});
}

void LocalAds::show(std::string_view placementView) {
  std::string placement(placementView);
  // Recorded before the checks below, so a placement refused for lack of initialisation is still
  // announced ready by a later `initialize`.
  if (std::find(knownPlacements_.begin(), knownPlacements_.end(), placement) == knownPlacements_.end()) {
    knownPlacements_.push_back(placement);
  }
  if (!initialized_ || showing_) {
    const char* why = showing_ ? "another video is showing" : "the service is not initialised";
    world().log().info("ads: video '" + placement + "' not shown, " + why + ": Failed");
    // A refusal queues only the failure, without the "ready" that `finishShow` adds.
    notices_.push_back({placement, true, AdResult::Failed});
    return;
  }
  if (!queuedResults_.empty() || !presenter_) {
    AdResult result = AdResult::Finished;
    if (!queuedResults_.empty()) {
      result = queuedResults_.front();
      queuedResults_.pop_front();
    }
    world().log().info("ads: video '" + placement + "' shown, " + describe() + ": " + resultName(result));
    finishShow(placement, result);
    return;
  }
  // Set before the presenter runs, because it may call `finish` at once; setting it afterwards
  // would leave the service showing for good.
  showing_ = true;
  world().log().info("ads: video '" + placement + "' showing, " + describe());
  std::weak_ptr<LifeToken> alive = token_;
  // Shared, so that all copies of the callback see the same flag and only the first call counts.
  auto done = std::make_shared<bool>(false);
  presenter_({placement, gameId_, testMode_}, [this, alive, done, placement](AdResult result) {
    auto token = alive.lock();
    if (!token || !token->alive || *done) return;
    *done = true;
    showing_ = false;
    world().log().info("ads: video '" + placement + "' closed: " + resultName(result));
    finishShow(placement, result);
  });
}

void LocalAds::finishShow(const std::string& placement, AdResult result) {
  notices_.push_back({placement, true, result});
  notices_.push_back({placement});
}

void LocalAds::addListener(Component& owner, AdsListener listener) {
  subscribers_.push_back({refTo(&owner), std::move(listener)});
}

void LocalAds::removeListeners(const Component& owner) {
  std::erase_if(subscribers_, [&](const Subscriber& s) { return !s.owner || s.owner.get() == &owner; });
}

void LocalAds::beginFrame() {
  std::erase_if(subscribers_, [](const Subscriber& s) { return !s.owner; });
  // Callbacks may show another video or subscribe; what they add waits for the next frame.
  std::vector<Notice> due = std::move(notices_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before callbacks
  // add to it.
  notices_.clear();
  for (const Notice& notice : due) deliver(notice);
}

void LocalAds::deliver(const Notice& notice) {
  // Works on a copy, since a callback may add or remove listeners and so invalidate the loop over
  // `subscribers_`.
  std::vector<Subscriber> subscribers = subscribers_;
  for (const Subscriber& s : subscribers) {
    // An earlier callback may have destroyed this owner.
    if (!s.owner) continue;
    if (notice.isResult && s.callbacks.finished) {
      s.callbacks.finished(notice.placement, notice.result);
    } else if (!notice.isResult && s.callbacks.ready) {
      s.callbacks.ready(notice.placement);
    }
  }
}

FURTIF_SERVICE(LocalAds, Ads, 700)

}  // namespace furtif
