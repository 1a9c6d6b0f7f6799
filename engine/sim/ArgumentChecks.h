// Reading the command line's values: each refusal says what the option accepts, in words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace furtif {

inline constexpr long long maxFrames = 10'000'000;  // 46 hours at 60 frames a second

// A whole number from `min` to `max`; throws std::invalid_argument naming `option`.
long long parseWholeNumber(std::string_view text, std::string_view option, long long min, long long max);

// Frames to run: 1 to `maxFrames`.
long long parseFrames(std::string_view text, std::string_view option);

// Frames run as long as `furtif sim --dt` asks; beyond a minute one frame's physics steps
// would stall the run.
inline constexpr float maxSimFrameTime = 60.0f;

// Seconds per frame in the window: finite, above 0 and at most the real-time cap (1/3 s).
float parsePlayFrameTime(std::string_view text, std::string_view option);

// Seconds per headless frame: finite, above 0 and at most `maxSimFrameTime`.
float parseSimFrameTime(std::string_view text, std::string_view option);

// A seed: 0 to 4294967295.
std::uint32_t parseSeed(std::string_view text, std::string_view option);

// A file to read or write: not empty. Throws std::invalid_argument.
std::filesystem::path parseFileName(std::string_view text, std::string_view option);

// Refuses a folder given where a file is read (instead of a "malformed JSON" report).
void refuseFolder(const std::filesystem::path& file, std::string_view option);

// `text` as it can be shown in a message: printable ASCII kept, the rest as \xNN, cut short.
std::string shownValue(std::string_view text);

}  // namespace furtif
