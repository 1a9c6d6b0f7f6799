// A full disk: a write that finds no room fails with a message naming the file and the reason,
// and every value written before it stays, in the open store and reopened. The disk is a small
// tmpfs where one can be mounted (root), and everywhere an SQLite VFS whose files stop growing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Preferences.h"
#include "tests/support/FullDiskVfs.h"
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

// A disk for the store that can be filled up and given room again.
class FullDisk {
 public:
  virtual ~FullDisk() = default;
  virtual std::filesystem::path store() const = 0;
  virtual Preferences::OpenOptions options() const { return {}; }
  virtual void fill() = 0;
  virtual void makeRoom() = 0;
};

class TmpfsDisk : public FullDisk {
 public:
  TmpfsDisk() : disk_(512 * 1024) {}
  bool mounted() const { return disk_.mounted(); }
  const std::string& failure() const { return disk_.failure(); }
  std::filesystem::path store() const override { return disk_ / "prefs.sqlite3"; }
  void fill() override { ASSERT_GT(fillUp(disk_ / "filler"), 0u); }
  void makeRoom() override { std::filesystem::remove(disk_ / "filler"); }

 private:
  SmallDisk disk_;
};

class VfsDisk : public FullDisk {
 public:
  // Room for a few of the writes below, so that some succeed before the disk is full.
  static constexpr std::int64_t roomLeft = 40 * 1024;
  std::filesystem::path store() const override { return folder_ / "prefs.sqlite3"; }
  Preferences::OpenOptions options() const override { return {.vfs = test::FullDiskVfs::name}; }
  void fill() override { vfs_.setRoom(roomLeft); }
  void makeRoom() override { vfs_.setRoom(test::FullDiskVfs::unlimited); }
  const test::FullDiskVfs& vfs() const { return vfs_; }

 private:
  test::TempFolder folder_;
  test::FullDiskVfs vfs_;
};

// The store's last good values survive the disk filling up; returns the writes that fitted.
int expectLastGoodValuesKept(FullDisk& disk) {
  const auto store = disk.store();
  const std::string big(8 * 1024, 'a');
  std::string failure;
  int written = 0;
  {
    Preferences prefs(store, disk.options());
    prefs.setInt("Score", 1234);
    prefs.setString("lastArme", "ak47");
    disk.fill();
    try {
      for (; written < 1000; ++written) prefs.setString("filler" + std::to_string(written), big);
    } catch (const PreferencesError& e) {
      failure = e.what();
    }
    EXPECT_FALSE(failure.empty()) << "1000 writes of 8 KiB fitted on a full disk";
    EXPECT_THAT(failure, AllOf(HasSubstr(store.string()), HasSubstr("cannot write a preference"),
                               HasSubstr("database or disk is full")));
    std::printf("after %d writes of 8 KiB: %s\n", written, failure.c_str());
    // The open store still reads what it had, and takes nothing half-written.
    EXPECT_EQ(prefs.getInt("Score"), 1234);
    EXPECT_EQ(prefs.getString("lastArme"), "ak47");
    EXPECT_FALSE(prefs.hasKey("filler" + std::to_string(written)));
  }
  // A start on the still-full disk reads them too.
  {
    Preferences stillFull(store, disk.options());
    EXPECT_EQ(stillFull.getInt("Score"), 1234);
    EXPECT_EQ(stillFull.getString("lastArme"), "ak47");
  }
  // Once there is room again, the next start finds every value written before the failure.
  disk.makeRoom();
  Preferences reopened(store, disk.options());
  EXPECT_EQ(reopened.getInt("Score"), 1234);
  EXPECT_EQ(reopened.getString("lastArme"), "ak47");
  for (int i = 0; i < written; ++i) EXPECT_EQ(reopened.getString("filler" + std::to_string(i)), big) << i;
  EXPECT_FALSE(reopened.hasKey("filler" + std::to_string(written)));
  reopened.setInt("Score", 1235);
  EXPECT_EQ(Preferences(store, disk.options()).getInt("Score"), 1235);
  return written;
}

TEST(PreferencesFullDisk, AWriteWithoutRoomFailsClearlyAndKeepsTheLastGoodValues) {
  TmpfsDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.failure() << "); needs root";
  expectLastGoodValuesKept(disk);
}

// Where no tmpfs can be mounted: the same checks on files that stop growing.
TEST(PreferencesFullDisk, OnAFailingFileSystemTheSameChecksHold) {
  VfsDisk disk;
  const int written = expectLastGoodValuesKept(disk);
  EXPECT_GT(written, 0) << "no write fitted in the room left";
  EXPECT_GT(disk.vfs().refusals(), 0);
}

TEST(PreferencesFullDisk, AnUnknownFileSystemIsRefusedNamingTheFile) {
  test::TempFolder folder;
  const auto store = folder / "prefs.sqlite3";
  try {
    Preferences prefs(store, {.vfs = "no-such-vfs"});
    ADD_FAILURE() << "opened with a VFS that does not exist";
  } catch (const PreferencesError& e) {
    EXPECT_THAT(e.what(), AllOf(HasSubstr(store.string()), HasSubstr("no-such-vfs")));
  }
}

}  // namespace
}  // namespace furtif
