// `furtif bot`: plays levels headless through the player's own inputs and reports each run.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "bot/BotRun.h"

namespace furtif::bot {

struct BotOptions {
  std::string scene = "all";  // build-list index, scene name, or "all" (every level and the arena)
  std::optional<std::filesystem::path> report;
  std::optional<std::filesystem::path> record;  // folder for one sim script per level
  std::optional<std::filesystem::path> dump;    // folder for one world dump per level
  std::filesystem::path assets;
  RunSettings run;
};

CLI::App* addBotCommand(CLI::App& app, BotOptions& options);

// Exit status: 0 when every level played passed, 3 when one did not, 2 for a bad argument.
int runBot(const BotOptions& options, std::ostream& out, std::ostream& err);

}  // namespace furtif::bot
