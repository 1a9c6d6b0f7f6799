// Mixes the game's one-shot sounds with SDL2_mixer. Each play is panned by where its position
// falls across the camera's view and attenuated with its distance from the view's centre, so
// a shot off-screen is quieter. Up to `channels` sounds overlap; beyond that the oldest stops.
//
// Without an audio device the player stays silent and says so once in the log.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "front/CameraView.h"
#include "platform/Audio.h"

struct Mix_Chunk;

namespace furtif {
class Log;
}

namespace furtif::front {

// Left and right gains in [0, 1] for a play at `position` seen through `view`.
struct StereoGain {
  float left = 1.0f;
  float right = 1.0f;
};
StereoGain gainFor(const ClipPlay& play, const CameraView& view);

class AudioPlayer {
 public:
  static constexpr int channels = 32;

  // `folders` are searched in order for CLIP.wav.
  explicit AudioPlayer(std::vector<std::filesystem::path> folders, Log* log = nullptr);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  bool available() const { return open_; }
  void play(const std::vector<ClipPlay>& plays, const CameraView& view);
  // Scales every later play, 0 (silent) to 1.
  void setVolume(float volume);
  float volume() const { return volume_; }
  // Plays started since the player opened (sounds the mixer actually took).
  long long started() const { return started_; }

 private:
  Mix_Chunk* clip(const std::string& name);

  std::vector<std::filesystem::path> folders_;
  Log* log_;
  bool open_ = false;
  std::map<std::string, Mix_Chunk*> clips_;  // null: known to be missing
  long long started_ = 0;
  float volume_ = 1.0f;
};

}  // namespace furtif::front
