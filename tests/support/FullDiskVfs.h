// A disk that fills up, for SQLite: a VFS registered under its own name that passes every call
// to the default VFS, but refuses with SQLITE_FULL any write or truncation that would grow a
// file once the growth it allows is spent (overwrites in place cost nothing, as on a disk).
#pragma once

#include <cstdint>
#include <limits>

namespace furtif::test {

class FullDiskVfs {
 public:
  static constexpr const char* name = "furtif-full-disk";
  static constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

  // Registers the VFS (not as the default); unregisters it when destroyed. One at a time.
  FullDiskVfs();
  ~FullDiskVfs();
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  // How many more bytes the files may grow by, from now on.
  void setRoom(std::int64_t bytes);
  std::int64_t room() const;
  // Writes refused since the VFS was registered.
  int refusals() const;
};

}  // namespace furtif::test
