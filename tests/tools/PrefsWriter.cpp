// furtif_prefs_writer STORE FIRST COUNT: writes COUNT preferences to the store, numbered from
// FIRST, and reports each on standard output once its call has returned, as one line
// "i" + newline. The kill test reads those lines as the writes the store acknowledged; a write
// reported here must be in the file after any kill.
//
// Even writes set the integer key "n<i/2 % 8>" to i, odd ones the string key "s<i/2 % 4>" to
// "v<i>", so every key's value grows with i and its newest acknowledged value is known.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Preferences.h"

namespace {

long long parseCount(const char* text) {
  long long value = -1;
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  return error == std::errc{} && end == view.data() + view.size() ? value : -1;
}

// One write(2) per line: the line is in the pipe, whole, before the next write starts.
bool acknowledge(long long i) {
  const std::string line = std::to_string(i) + '\n';
  return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || parseCount(argv[2]) < 0 || parseCount(argv[3]) < 0) {
    std::fprintf(stderr, "usage: furtif_prefs_writer STORE FIRST COUNT\n");
    return 2;
  }
  const long long first = parseCount(argv[2]);
  const long long count = parseCount(argv[3]);
  try {
    furtif::Preferences prefs(argv[1]);
    for (long long i = first; i < first + count; ++i) {
      if (i % 2 == 0) {
        prefs.setInt("n" + std::to_string(i / 2 % 8), static_cast<int>(i));
      } else {
        prefs.setString("s" + std::to_string(i / 2 % 4), "v" + std::to_string(i));
      }
      if (!acknowledge(i)) return 1;
    }
  } catch (const furtif::PreferencesError& e) {
    std::fprintf(stderr, "furtif_prefs_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
