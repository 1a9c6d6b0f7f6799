// A headless run loads no window, GL or sound library: the dynamic loader's own account of what
// it loaded (LD_DEBUG=libs) names none of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

TEST(HeadlessRun, LoadsNoWindowGlOrSoundLibrary) {
  test::TempFolder folder;
  setenv("LD_DEBUG", "libs", 1);
  const test::RunResult run =
      test::runFurtif({"sim", "--scene", "1", "--frames", "3", "--quiet", "--prefs", (folder / "p.sqlite3").string()});
  unsetenv("LD_DEBUG");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.err.find("libsqlite3"), std::string::npos) << "no loader output to judge";
  for (const char* library : {"libSDL2", "libGL", "libEGL", "libepoxy", "libasound", "libpulse", "libSDL2_mixer"}) {
    EXPECT_EQ(run.err.find(library), std::string::npos) << library << " loaded by a headless run";
  }
}

}  // namespace
}  // namespace furtif
