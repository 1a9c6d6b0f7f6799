// furtif_synth FOLDER: writes the game's sound clips as 16-bit mono WAV files.
//
// Every sound of the game is synthesised here from noise, sines and envelopes, so the project
// ships no recorded audio. Same program, same bytes: the noise generator has a fixed seed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double twoPi = 2.0 * std::numbers::pi;

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  // Uniform in [-1, 1].
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483647.5 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// One-pole low-pass: `cutoff` in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoff) : alpha_(1.0 - std::exp(-twoPi * cutoff / sampleRate)) {}
  double operator()(double x) { return y_ += alpha_ * (x - y_); }
  void setCutoff(double cutoff) { alpha_ = 1.0 - std::exp(-twoPi * cutoff / sampleRate); }

 private:
  double alpha_;
  double y_ = 0.0;
};

using Samples = std::vector<double>;

Samples render(double seconds, const std::function<double(double t)>& voice) {
  Samples out(static_cast<std::size_t>(seconds * sampleRate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = voice(static_cast<double>(i) / sampleRate);
  return out;
}

double decay(double t, double seconds) { return std::exp(-t / seconds); }
double attack(double t, double seconds) { return std::min(1.0, t / seconds); }

Samples gunshot() {
  Noise noise(0x1234u);
  LowPass body(3200.0);
  return render(0.35, [&](double t) {
    const double crack = body(noise.next()) * decay(t, 0.045);
    const double thump = std::sin(twoPi * 90.0 * t * decay(t, 0.2)) * decay(t, 0.08);
    return 0.9 * crack + 0.6 * thump;
  });
}

Samples shotgun() {
  Noise noise(0xBEEFu);
  LowPass body(1800.0);
  return render(0.55, [&](double t) {
    const double blast = body(noise.next()) * decay(t, 0.09);
    const double thump = std::sin(twoPi * 60.0 * t) * decay(t, 0.12);
    return 1.1 * blast + 0.7 * thump;
  });
}

Samples knife() {
  Noise noise(0x51DEu);
  LowPass swish(500.0);
  return render(0.22, [&](double t) {
    swish.setCutoff(500.0 + 9000.0 * t);
    return swish(noise.next()) * attack(t, 0.05) * decay(t, 0.06) * 2.0;
  });
}

Samples click() {
  return render(0.05, [](double t) { return std::sin(twoPi * 1800.0 * t) * decay(t, 0.01); });
}

Samples hurt() {
  return render(0.3, [](double t) {
    const double pitch = 320.0 - 500.0 * t;
    return std::sin(twoPi * pitch * t) * attack(t, 0.01) * decay(t, 0.12) * 0.8;
  });
}

Samples death() {
  return render(0.9, [](double t) {
    const double pitch = 240.0 * std::exp(-t * 1.6);
    const double square = std::sin(twoPi * pitch * t) > 0.0 ? 1.0 : -1.0;
    return square * attack(t, 0.02) * decay(t, 0.35) * 0.35;
  });
}

Samples alert() {
  return render(0.36, [](double t) {
    const double pitch = t < 0.15 ? 880.0 : 1320.0;
    const double gate = (t < 0.14 || t > 0.17) ? 1.0 : 0.0;
    return std::sin(twoPi * pitch * t) * gate * decay(t, 0.25) * 0.6;
  });
}

// A soft footfall: a low thud under a short scuff of grit.
Samples footstep() {
  Noise noise(0xF007u);
  LowPass grit(1400.0);
  return render(0.12, [&](double t) {
    const double thud = std::sin(twoPi * 70.0 * t) * decay(t, 0.025);
    const double scuff = grit(noise.next()) * attack(t, 0.004) * decay(t, 0.03);
    return 0.5 * thud + 0.9 * scuff;
  });
}

// ---- Ambient loops: quiet beds that repeat without a seam -------------------------------------

constexpr double loopSeconds = 8.0;
constexpr double loopFade = 0.5;

// Renders `loopSeconds` plus a tail and folds the tail over the head, so the last sample runs
// into the first. Periodic parts should complete whole cycles in `loopSeconds` (multiples of
// 1/8 Hz); the fold hides what does not.
Samples seamless(const std::function<double(double t)>& voice) {
  Samples rendered = render(loopSeconds + loopFade, voice);
  const auto length = static_cast<std::size_t>(loopSeconds * sampleRate);
  const auto fade = rendered.size() - length;
  Samples out(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(length));
  for (std::size_t i = 0; i < fade; ++i) {
    const double w = static_cast<double>(i) / static_cast<double>(fade);
    out[i] = out[i] * w + rendered[length + i] * (1.0 - w);
  }
  return out;
}

double slow(double t, double hertz) { return 0.5 + 0.5 * std::sin(twoPi * hertz * t); }

// Mains hum of old lamps and the rumble of a big hall.
Samples ambientWarehouse() {
  Noise noise(0xA001u);
  LowPass rumble(180.0);
  return seamless([&](double t) {
    const double hum = std::sin(twoPi * 50.0 * t) * 0.5 + std::sin(twoPi * 100.0 * t) * 0.25;
    return 0.05 * hum + 0.5 * rumble(noise.next()) * (0.6 + 0.4 * slow(t, 0.25));
  });
}

// Air conditioning and the buzz of ceiling lights.
Samples ambientOffices() {
  Noise noise(0xA002u);
  LowPass air(2500.0);
  LowPass body(400.0);
  return seamless([&](double t) {
    const double hiss = air(noise.next()) - body(noise.next());
    const double buzz = std::sin(twoPi * 120.0 * t) * (0.6 + 0.4 * std::sin(twoPi * 240.0 * t));
    return 0.12 * hiss + 0.025 * buzz;
  });
}

// Wind that rises and falls over the open yard.
Samples ambientYard() {
  Noise noise(0xA003u);
  LowPass wind(300.0);
  return seamless([&](double t) {
    wind.setCutoff(250.0 + 500.0 * slow(t, 0.125) * slow(t, 0.375));
    return 0.55 * wind(noise.next()) * (0.4 + 0.6 * slow(t, 0.125));
  });
}

// Water slapping the quay, wave after wave.
Samples ambientDocks() {
  Noise noise(0xA004u);
  LowPass water(600.0);
  return seamless([&](double t) {
    const double swell = std::pow(slow(t, 0.375), 3.0);
    return 0.5 * water(noise.next()) * (0.2 + 0.8 * swell);
  });
}

// A deep drone with a slow pulse, like machinery far inside the walls.
Samples ambientBunker() {
  Noise noise(0xA005u);
  LowPass rumble(90.0);
  return seamless([&](double t) {
    const double drone = std::sin(twoPi * 41.0 * t) + 0.5 * std::sin(twoPi * 61.5 * t);
    return 0.06 * drone * (0.7 + 0.3 * slow(t, 0.5)) + 0.6 * rumble(noise.next());
  });
}

void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool writeWav(const std::filesystem::path& file, const Samples& samples) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  putLittleEndian(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  putLittleEndian(out, 16, 4);               // format chunk size
  putLittleEndian(out, 1, 2);                // PCM
  putLittleEndian(out, 1, 2);                // mono
  putLittleEndian(out, sampleRate, 4);
  putLittleEndian(out, sampleRate * 2, 4);   // bytes per second
  putLittleEndian(out, 2, 2);                // block align
  putLittleEndian(out, 16, 2);               // bits per sample
  out.write("data", 4);
  putLittleEndian(out, dataBytes, 4);
  for (double s : samples) {
    const auto value = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
    putLittleEndian(out, static_cast<std::uint16_t>(value), 2);
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: furtif_synth OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::vector<std::pair<std::string, std::function<Samples()>>> clips = {
      {"gunshot", gunshot}, {"shotgun", shotgun}, {"knife", knife}, {"click", click},
      {"hurt", hurt},       {"death", death},     {"alert", alert},
      {"footstep", footstep},
      {"ambient_warehouse", ambientWarehouse}, {"ambient_offices", ambientOffices},
      {"ambient_yard", ambientYard},           {"ambient_docks", ambientDocks},
      {"ambient_bunker", ambientBunker},
  };
  for (const auto& [name, make] : clips) {
    const auto file = folder / (name + ".wav");
    if (!writeWav(file, make())) {
      std::cerr << "furtif_synth: cannot write '" << file.string() << "'\n";
      return 1;
    }
  }
  return 0;
}
