// A writer that dies mid-game: a child process opens a store, makes its writes and is killed by
// SIGKILL the moment the last one returns (no destructor, no close, no flush).
#pragma once

#include <filesystem>
#include <functional>

#include "platform/Preferences.h"

namespace furtif::test {

void writeThenDieBySigkill(const std::filesystem::path& file, const std::function<void(Preferences&)>& writes);

}  // namespace furtif::test
