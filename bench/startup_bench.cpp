// Wall time of a headless start: `furtif sim` on the menu for one frame, from spawning the
// program to its exit (loading its libraries, the build list, the scene, one frame, the dump of
// nothing). `furtif --version` beside it is the cost of the program's libraries alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void runToExit(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

struct PrefsFolder {
  PrefsFolder() : folder(fs::temp_directory_path() / ("furtif-startup-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
  }
  ~PrefsFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

void HeadlessStart(benchmark::State& state) {
  PrefsFolder prefs;
  const std::string file = (prefs.folder / "prefs.sqlite3").string();
  for (auto _ : state) runToExit({FURTIF_BINARY, "sim", "--scene", "0", "--frames", "1", "--quiet", "--prefs", file});
}
BENCHMARK(HeadlessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void ProgramLoad(benchmark::State& state) {
  for (auto _ : state) runToExit({FURTIF_BINARY, "--version"});
}
BENCHMARK(ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
