// The options `furtif sim` and `furtif play` share, read through the checks of ArgumentChecks.h
// so that both commands accept and refuse the same values with the same words.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/sim/ArgumentChecks.h"

namespace furtif::cli {

// An option whose text `read` turns into its value; a refusal becomes CLI11's validation error.
inline CLI::Option* addChecked(CLI::App& app, const std::string& name, const std::string& help,
                               std::function<void(const std::string&)> read) {
  return app.add_option_function<std::string>(
      name,
      [name, read = std::move(read)](const std::string& text) {
        try {
          read(text);
        } catch (const std::invalid_argument& e) {
          throw CLI::ValidationError(e.what());
        }
      },
      help);
}

inline CLI::Option* addFrames(CLI::App& app, long long& frames, const std::string& help) {
  return addChecked(app, "--frames", help, [&frames](const std::string& t) { frames = parseFrames(t, "--frames"); })
      ->type_name("N");
}

// `parse` is parseSimFrameTime or parsePlayFrameTime.
inline CLI::Option* addFrameTime(CLI::App& app, float (*parse)(std::string_view, std::string_view),
                                 std::function<void(float)> set, const std::string& help) {
  return addChecked(app, "--dt", help, [parse, set = std::move(set)](const std::string& t) { set(parse(t, "--dt")); })
      ->type_name("SECONDS");
}

inline CLI::Option* addSeed(CLI::App& app, std::uint32_t& seed) {
  return addChecked(app, "--seed", "Seed of the world's random generator (0 to 4294967295; default 1)",
                    [&seed](const std::string& t) { seed = parseSeed(t, "--seed"); })
      ->type_name("N");
}

inline CLI::Option* addFile(CLI::App& app, const std::string& name, std::filesystem::path& file, const std::string& help) {
  return addChecked(app, name, help, [&file, name](const std::string& t) { file = parseFileName(t, name); })
      ->type_name("FILE");
}

inline CLI::Option* addFile(CLI::App& app, const std::string& name, std::optional<std::filesystem::path>& file,
                            const std::string& help) {
  return addChecked(app, name, help, [&file, name](const std::string& t) { file = parseFileName(t, name); })
      ->type_name("FILE");
}

}  // namespace furtif::cli
