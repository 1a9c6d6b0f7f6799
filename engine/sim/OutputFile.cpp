/*
 * Tests output paths before the work starts and writes the bytes once it is done, choosing the way
 * to write by what the path names at that moment. Missing and regular files go through a temporary
 * file and a rename, folders are refused, and anything else is opened and written directly. The
 * system calls report through errno, so its text is taken right after a failure, before a later
 * call can overwrite it.
 */
#include "engine/sim/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace furtif {

namespace fs = std::filesystem;

namespace {

// A bare name such as "dump.json" has an empty parent, which would not be found as a folder; "."
// stands for the current one.
std::filesystem::path folderOf(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

[[noreturn]] void failWrite(std::string_view what, const fs::path& file, const std::string& reason) {
  throw std::runtime_error("cannot write " + std::string(what) + " '" + file.string() + "': " + reason);
}

std::string lastError() { return std::strerror(errno); }

// Writes everything to `fd`; false with errno set on the first failure.
bool writeAll(int fd, std::string_view bytes) {
  // One write may take only part of the bytes, so the loop drops what was taken and goes on. Empty
  // input succeeds without a call.
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A return of 0 does not set errno, so a reason is supplied for the message.
      if (wrote == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void writeInPlace(const fs::path& file, std::string_view bytes, std::string_view what) {
  // No O_CREAT or O_TRUNC: the target already exists and is not a regular file.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) failWrite(what, file, lastError());
  const bool wrote = writeAll(fd, bytes);
  const std::string reason = wrote ? "" : lastError();
  // A close error is reported only when the writes succeeded, so the first failure is the one
  // named.
  if (::close(fd) != 0 && wrote) failWrite(what, file, lastError());
  if (!wrote) failWrite(what, file, reason);
}

void writeAndRename(const fs::path& file, std::string_view bytes, std::string_view what, mode_t mode) {
  // Placed in the target's own folder so that the rename stays within one file system; rename
  // cannot cross to another. mkstemp overwrites the X's, leaving the real name in this string.
  std::string temporary = (folderOf(file) / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file readable by its owner only, so the wanted mode is set explicitly
  // next.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) failWrite(what, file, lastError());
  ::fchmod(fd, mode);
  // Flushed before the rename, so that after a crash the final name does not point at data that
  // never reached the disk.
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  std::string reason = ok ? "" : lastError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = lastError();
  }
  if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
    ok = false;
    reason = lastError();
  }
  // Whichever step failed, the target has not been replaced, and only the temporary file needs
  // removing.
  if (!ok) {
    ::unlink(temporary.c_str());
    failWrite(what, file, reason);
  }
}

}  // namespace

void requireOutputFolder(const fs::path& file, std::string_view option) {
  const fs::path folder = folderOf(file);
  std::error_code error;
  const auto status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) {
    throw std::invalid_argument(std::string(option) + " " + file.string() + ": the folder '" + folder.string() +
                                "' does not exist");
  }
  if (!fs::is_directory(status)) {
    throw std::invalid_argument(std::string(option) + " " + file.string() + ": '" + folder.string() +
                                "' is not a folder");
  }
  if (fs::is_directory(fs::status(file, error))) {
    throw std::invalid_argument(std::string(option) + " " + file.string() + ": is a folder, not a file");
  }
}

void writeOutputFile(const fs::path& file, std::string_view bytes, std::string_view what) {
  std::error_code error;
  const auto status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) {
    // Tested again because the folder can vanish between requireOutputFolder and this call.
    if (!fs::is_directory(folderOf(file), error)) {
      failWrite(what, file, "the folder '" + folderOf(file).string() + "' does not exist");
    }
    writeAndRename(file, bytes, what, 0644);
  } else if (fs::is_regular_file(status)) {
    // Through a link, the file it points at is the one replaced.
    const fs::path target = fs::is_symlink(fs::symlink_status(file, error)) ? fs::canonical(file, error) : file;
    // On failure canonical returns an empty path, so this must come before `target` is used.
    if (error) failWrite(what, file, error.message());
    // The old file's permissions carry over to its replacement: 0600 stays 0600.
    writeAndRename(target, bytes, what, static_cast<mode_t>(status.permissions() & fs::perms::mask));
  } else if (fs::is_directory(status)) {
    failWrite(what, file, "it is a folder");
  } else {
    writeInPlace(file, bytes, what);
  }
}

}  // namespace furtif
