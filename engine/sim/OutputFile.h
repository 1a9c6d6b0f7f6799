// Files the command line writes (dumps, recordings, screenshots): checked up front, written whole.
#pragma once

#include <filesystem>
#include <string_view>

namespace furtif {

// Throws std::invalid_argument naming `option` and the folder when the folder `file` would go
// into does not exist or is not a folder; run before the work so that nothing is lost.
void requireOutputFolder(const std::filesystem::path& file, std::string_view option);

// Writes `bytes` as the whole of `file`, or throws std::runtime_error naming the file and the
// reason. A regular file (or a new one) is written beside it, flushed to disk and renamed over
// it, so that a full disk leaves the old file, never a truncated one; a device or a pipe
// (/dev/stdout) is written in place, every write checked.
void writeOutputFile(const std::filesystem::path& file, std::string_view bytes, std::string_view what);

}  // namespace furtif
