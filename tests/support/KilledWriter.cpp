/*
 * Runs the writes in a forked child and has the parent confirm that SIGKILL ended it.
 */
#include "tests/support/KilledWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace furtif::test {

void writeThenDieBySigkill(const std::filesystem::path& file, const std::function<void(Preferences&)>& writes) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Preferences prefs(file);
    writes(prefs);
    raise(SIGKILL);
    // Reached only if the signal fails; the parent's check then fails on a normal exit.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace furtif::test
