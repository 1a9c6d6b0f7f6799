/*
 * Turns each requested play into a left and right gain from where it falls in the view, then
 * starts its clip on a free mixer channel or on the oldest busy one. Clips load from the folders
 * on first use and stay in clips_ until the destructor, failed lookups included. If the device
 * could not be opened, open_ stays false, so play returns before it loads anything and the
 * destructor has nothing to undo.
 */
#include "front/AudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"

namespace furtif::front {

namespace {

// Beyond this many view half-widths from the centre a sound is silent.
constexpr float audibleReach = 2.5f;

// Sends the process's standard error to /dev/null for its lifetime (single game thread).
class StderrSilenced {
 public:
  // dup gives -1 on failure, and then stderr is left alone because it could not be put back.
  StderrSilenced() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~StderrSilenced() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_;
};

}  // namespace

StereoGain gainFor(const ClipPlay& play, const CameraView& view) {
  const Vector3 offset = play.position - view.position;
  // Offsets are in view half-sizes, so 1 is the edge; a view without size counts everything as
  // centred.
  const float across = view.halfWidth > 0.0f ? glm::dot(offset, view.right) / view.halfWidth : 0.0f;
  const float along = view.halfHeight > 0.0f ? glm::dot(offset, view.up) / view.halfHeight : 0.0f;
  const float distance = std::sqrt(across * across + along * along);
  // Full level up to distance 1, then a straight fall: distance 1.75 gives 1 - 0.75 / 1.5 = 0.5,
  // and 2.5 gives 0.
  const float attenuation = std::clamp(1.0f - std::max(distance - 1.0f, 0.0f) / (audibleReach - 1.0f), 0.0f, 1.0f);
  // Equal-power pan from hard left (-1) to hard right (+1).
  const float pan = std::clamp(across, -1.0f, 1.0f);
  // Pan -1 to 1 becomes 0 to a quarter turn: the centre gives about 0.707 on each side, hard right
  // 0 and 1.
  const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
  const float level = std::clamp(play.volume, 0.0f, 1.0f) * attenuation;
  return {std::cos(angle) * level, std::sin(angle) * level};
}

AudioPlayer::AudioPlayer(std::vector<std::filesystem::path> folders, Log* log) : folders_(std::move(folders)), log_(log) {
  std::string fault;
  {
    // The sound libraries print their probing of each device straight to the terminal.
    const StderrSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      fault = SDL_GetError();
    } else if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      // Copied before the subsystem shuts down, which could change the error.
      fault = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!fault.empty()) {
    if (log_) {
      log_->info("audio: no output device, playing muted");
      log_->debug("audio: " + fault);
    }
    return;
  }
  Mix_AllocateChannels(channels);
  open_ = true;
}

AudioPlayer::~AudioPlayer() {
  if (!open_) return;
  // Channels stop first, since they still read the chunks about to be freed.
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : clips_) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* AudioPlayer::clip(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  // Clip names are file stems; anything that could leave the folders is refused.
  const bool plainName = name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
  for (const auto& folder : folders_) {
    if (!plainName) break;
    const auto file = folder / (name + ".wav");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk && log_) log_->warning("sound '" + file.string() + "' cannot be read: " + Mix_GetError());
    break;
  }
  if (!chunk && log_) log_->warning("no sound clip '" + name + "' (looked for " + name + ".wav)");
  // A null is kept too, so a missing clip is searched for and logged once.
  clips_.emplace(name, chunk);
  return chunk;
}

// NaN would pass through clamp, so a value that is not finite means full volume.
void AudioPlayer::setVolume(float volume) { volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f; }

void AudioPlayer::play(const std::vector<ClipPlay>& plays, const CameraView& view) {
  if (!open_) return;
  for (const ClipPlay& play : plays) {
    Mix_Chunk* chunk = clip(play.clip);
    if (!chunk) continue;
    ClipPlay scaled = play;
    // Clamped before scaling: a request of 2 at volume 0.5 plays at 0.5, not 1.
    scaled.volume = std::clamp(play.volume, 0.0f, 1.0f) * volume_;
    const StereoGain gain = gainFor(scaled, view);
    // Inaudible plays must not push out a sound that can be heard.
    if (gain.left <= 0.0f && gain.right <= 0.0f) continue;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
      // Every channel busy: the one playing longest gives way.
      channel = Mix_GroupOldest(-1);
      if (channel < 0) continue;
      Mix_HaltChannel(channel);
      channel = Mix_PlayChannel(channel, chunk, 0);
      if (channel < 0) continue;
    }
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(gain.left * 255.0f)),
                   static_cast<Uint8>(std::lround(gain.right * 255.0f)));
    ++started_;
  }
}

}  // namespace furtif::front
