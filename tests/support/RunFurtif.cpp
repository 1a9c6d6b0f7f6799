/*
 * Starts a program as a child process, waits for it to end, and returns its exit status, both
 * output streams and peak memory. The child's standard output and error go to two files in a
 * temporary folder of the call, which are read back after the wait and before the folder is
 * removed. Nothing is shared between calls, and each call blocks until its child has ended.
 */
#include "tests/support/RunFurtif.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestWorld.h"

namespace furtif::test {

// A file that cannot be opened gives an empty string, not an error.
std::string readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Spawned, not forked by hand: this process has threads (the shared HTTP server), and a forked
// child that allocates or opens files before exec can wait for ever on a lock that one of them held.
RunResult runFurtif(const std::vector<std::string>& args) { return runProgram(FURTIF_BINARY, args); }

RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment) {
  TempFolder folder;
  const std::string outFile = (folder / "out").string();
  const std::string errFile = (folder / "err").string();
  std::string program = path;
  std::vector<std::string> copies = args;
  // posix_spawn takes arrays of non-const char pointers, so the strings are copied into locals.
  // Both vectors must stay unchanged until the spawn, since argv and envp point into them.
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Files rather than pipes: a child with much to say would fill a pipe and block, as nobody reads
  // while the parent waits.
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  RunResult result;
  result.peakMemoryKb = usage.ru_maxrss;
  // A child ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readText(outFile);
  result.err = readText(errFile);
  return result;
}

}  // namespace furtif::test
