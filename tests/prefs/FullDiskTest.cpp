// A full disk: on a small tmpfs, a write that finds no room fails with a message naming the file
// and the reason, and every value written before it stays, in the open store and reopened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Preferences.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// A tmpfs of `bytes` mounted on a fresh folder, unmounted at the end (mounting needs root).
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      failure_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (failure_.empty()) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  test::TempFolder folder_;
  std::string failure_;
};

// Writes a file until the disk refuses more; returns its size.
std::uintmax_t fillUp(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::string block(4096, 'x');
  while (out.write(block.data(), block.size()) && out.flush()) {
  }
  out.close();
  return std::filesystem::file_size(file);
}

TEST(PreferencesFullDisk, AWriteWithoutRoomFailsClearlyAndKeepsTheLastGoodValues) {
  SmallDisk disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.failure() << "); needs root";
  const auto store = disk / "prefs.sqlite3";
  const auto filler = disk / "filler";
  const std::string big(8 * 1024, 'a');
  std::string failure;
  int written = 0;
  {
    Preferences prefs(store);
    prefs.setInt("Score", 1234);
    prefs.setString("lastArme", "ak47");
    ASSERT_GT(fillUp(filler), 0u);
    try {
      for (; written < 1000; ++written) prefs.setString("filler" + std::to_string(written), big);
    } catch (const PreferencesError& e) {
      failure = e.what();
    }
    ASSERT_FALSE(failure.empty()) << "1000 writes of 8 KiB fitted on a full 512 KiB disk";
    EXPECT_THAT(failure, AllOf(HasSubstr(store.string()), HasSubstr("cannot write a preference"), HasSubstr("full")));
    std::printf("after %d writes of 8 KiB: %s\n", written, failure.c_str());
    // The open store still reads what it had, and takes nothing half-written.
    EXPECT_EQ(prefs.getInt("Score"), 1234);
    EXPECT_EQ(prefs.getString("lastArme"), "ak47");
    EXPECT_FALSE(prefs.hasKey("filler" + std::to_string(written)));
  }
  // A start on the still-full disk reads them too.
  {
    Preferences stillFull(store);
    EXPECT_EQ(stillFull.getInt("Score"), 1234);
    EXPECT_EQ(stillFull.getString("lastArme"), "ak47");
  }
  // Once there is room again, the next start finds every value written before the failure.
  std::filesystem::remove(filler);
  Preferences reopened(store);
  EXPECT_EQ(reopened.getInt("Score"), 1234);
  EXPECT_EQ(reopened.getString("lastArme"), "ak47");
  for (int i = 0; i < written; ++i) EXPECT_EQ(reopened.getString("filler" + std::to_string(i)), big) << i;
  EXPECT_FALSE(reopened.hasKey("filler" + std::to_string(written)));
  reopened.setInt("Score", 1235);
  EXPECT_EQ(Preferences(store).getInt("Score"), 1235);
}

}  // namespace
}  // namespace furtif
