#include "front/AdCard.h"

#include <algorithm>
#include <cmath>

namespace furtif::front {

void AdCard::show(const AdShowRequest& request, std::function<void(AdResult)> finish, long long showFrame) {
  // The service refuses a second show while one is on; a stray one ends the old card first.
  if (showing_) close();
  showing_ = Showing{request, std::move(finish), showFrame, 0.0f};
  pressedClose_ = false;
}

float AdCard::remaining() const {
  return showing_ ? std::max(videoSeconds - showing_->elapsed, 0.0f) : 0.0f;
}

void AdCard::advance(float seconds) {
  // A NaN or infinite step would spoil the elapsed time for the rest of the show, and a negative
  // one would lengthen it.
  if (showing_ && std::isfinite(seconds) && seconds > 0.0f) showing_->elapsed += seconds;
}

Rect AdCard::closeRect(int width, int height) {
  // On 1920 by 1080 the size is 129.6, limited to 96, and the corner is at (1920 - 120, 1080 -
  // 120) = (1800, 960). That leaves a margin of a quarter of the button's size.
  const float size = std::clamp(static_cast<float>(std::min(width, height)) * 0.12f, 32.0f, 96.0f);
  return {static_cast<float>(width) - size * 1.25f, static_cast<float>(height) - size * 1.25f, size, size};
}

bool AdCard::down(Vector2 point, int width, int height) {
  if (!showing_) return false;
  // Only a press on the button arms it, but the card takes every press while shown, so the caller
  // is told true either way.
  pressedClose_ = closeRect(width, height).contains(point);
  return true;
}

std::optional<AdResult> AdCard::up(Vector2 point, int width, int height) {
  if (!showing_) return std::nullopt;
  // Both ends of the click must be on the button, so sliding off before release cancels it.
  const bool closes = pressedClose_ && closeRect(width, height).contains(point);
  pressedClose_ = false;
  if (!closes) return std::nullopt;
  return close();
}

AdResult AdCard::close() {
  if (!showing_) return AdResult::Failed;
  // Worked out before the reset, because remaining() is also 0 when no card is shown and would
  // then read as finished.
  const AdResult result = remaining() <= 0.0f ? AdResult::Finished : AdResult::Skipped;
  // The card goes before the service hears of it, so whatever the result sets off sees no card.
  Showing ended = std::move(*showing_);
  showing_.reset();
  // Called on the moved-out copy, so the callback may start another show without destroying itself
  // while it runs.
  if (ended.finish) ended.finish(result);
  return result;
}

namespace {

void label(Batch2D& batch, TextCache& text, const std::string& s, float centreX, float centreY, int size, Color color) {
  if (const TextTexture* t = text.render(s, size)) {
    // Whole-pixel positions keep the text sharp. A text that gives no texture is skipped.
    batch.rect(std::round(centreX - t->width * 0.5f), std::round(centreY - t->height * 0.5f),
               static_cast<float>(t->width), static_cast<float>(t->height), color, t->texture.id());
  }
}

}  // namespace

void AdCard::draw(Batch2D& batch, TextCache& text, int width, int height) const {
  if (!showing_) return;
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  // The lower limits keep text legible in a very small window.
  const int big = std::max(12, height / 12);
  const int small = std::max(10, height / 28);
  batch.rect(0, 0, w, h, {0.04f, 0.04f, 0.07f, 0.97f});
  // A moving band stands in for the video.
  const float progress = std::clamp(showing_->elapsed / videoSeconds, 0.0f, 1.0f);
  const float band = h * 0.3f;
  batch.rect(0, h * 0.5f - band * 0.5f, w, band, {0.12f, 0.16f, 0.3f, 1.0f});
  // The fraction wraps at 1, so the highlight crosses the width in 1 / 0.35, about 2.9 seconds,
  // and starts again.
  const float sweep = std::fmod(showing_->elapsed * 0.35f, 1.0f);
  batch.rect(w * sweep - w * 0.1f, h * 0.5f - band * 0.5f, w * 0.2f, band, {0.2f, 0.28f, 0.5f, 0.8f});
  label(batch, text, "PUBLICITÉ", w * 0.5f, h * 0.5f + band * 0.15f, big, {1, 1, 1, 1});
  label(batch, text, "Vidéo récompensée « " + showing_->request.placement + " »", w * 0.5f, h * 0.5f - band * 0.25f,
        small, {0.8f, 0.85f, 1.0f, 1.0f});
  // Rounded up, so 0.2 s left still shows 1 and the reward text appears only once close() would
  // return Finished.
  const int seconds = static_cast<int>(std::ceil(remaining()));
  const std::string countdown = seconds > 0 ? "Récompense dans " + std::to_string(seconds) + " s" : "Récompense obtenue";
  label(batch, text, countdown, w * 0.5f, h * 0.18f, small, {1.0f, 0.9f, 0.4f, 1.0f});
  batch.rect(w * 0.1f, h * 0.1f, w * 0.8f, 6.0f, {0.25f, 0.25f, 0.3f, 1.0f});
  batch.rect(w * 0.1f, h * 0.1f, w * 0.8f * progress, 6.0f, {1.0f, 0.85f, 0.3f, 1.0f});
  const Rect close = closeRect(width, height);
  // The button is fainter while closing would still count as skipping.
  batch.rect(close.x, close.y, close.width, close.height, {0.9f, 0.9f, 0.92f, seconds > 0 ? 0.55f : 0.95f});
  label(batch, text, "✕", close.x + close.width * 0.5f, close.y + close.height * 0.5f,
        static_cast<int>(close.height * 0.6f), {0.05f, 0.05f, 0.08f, 1.0f});
}

}  // namespace furtif::front
