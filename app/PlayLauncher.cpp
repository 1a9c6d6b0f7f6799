#include "app/PlayLauncher.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace furtif::app {

CLI::App* addPlayForwarder(CLI::App& app, const std::string& summary) {
  CLI::App* play = app.add_subcommand("play", summary);
  // `--help` and every option belong to the front end, which knows them.
  play->set_help_flag();
  play->fallthrough(false);
  play->allow_extras();
  play->prefix_command();
  return play;
}

namespace {

// This program's own file: argv[0] may be a bare name found on PATH, or a link.
std::filesystem::path ownFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace

int execFrontEnd(const char* programName, char** argv, std::ostream& err) {
  const std::filesystem::path folder = ownFolder();
  if (folder.empty()) {
    err << "furtif play: cannot find this program's own folder (/proc/self/exe)\n";
    return 1;
  }
  const std::filesystem::path frontEnd = folder / programName;
  // argv[0] stays as typed: the front end names the program in its messages and hints.
  ::execv(frontEnd.c_str(), argv);
  err << "furtif play: cannot start the window front end '" << frontEnd.string() << "': " << std::strerror(errno)
      << '\n';
  return 1;
}

}  // namespace furtif::app
