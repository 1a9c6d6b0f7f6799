// furtif_soak [MINUTES] [KILL_EVERY_SECONDS]: the arena for MINUTES of game time (default 30),
// headless, every standing attacker killed each KILL_EVERY_SECONDS (default 10); prints memory
// once a game minute and, at the end, the growth per corpse. docs/limits.md, "Soak".
#include <charconv>
#include <cstdio>
#include <string_view>

#include "tests/support/ArenaSoak.h"

namespace {

using furtif::test::megabytes;

// Returns the fallback unless the whole text is a number above zero: with a fallback of -1, "15"
// gives 15, while "15s" and "0" give -1.
int parsePositive(const char* text, int fallback) {
  int value = 0;
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  return error == std::errc{} && end == view.data() + view.size() && value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  furtif::test::SoakOptions options;
  // A missing argument takes the default, but a bad one becomes -1, which the check below turns
  // into the usage message rather than a silent default.
  options.minutes = argc > 1 ? parsePositive(argv[1], -1) : 30;
  options.killEverySeconds = static_cast<float>(argc > 2 ? parsePositive(argv[2], -1) : 10);
  if (argc > 3 || options.minutes <= 0 || options.killEverySeconds <= 0) {
    std::fprintf(stderr, "usage: furtif_soak [MINUTES] [KILL_EVERY_SECONDS]\n");
    return 2;
  }
  std::printf("%7s %8s %8s %10s %10s\n", "minute", "corpses", "objects", "RSS MB", "heap MB");
  const auto samples = furtif::test::soakArena(options, [](const furtif::test::SoakSample& s) {
    std::printf("%7d %8lld %8zu %10.1f %10.1f\n", s.minute, s.corpses, s.objects, megabytes(s.residentBytes),
                megabytes(s.heapBytes));
    // Flushed every time, so the progress of a long run shows even when the output goes to a pipe
    // or a file.
    std::fflush(stdout);
  });
  const auto& first = samples.front();
  const auto& last = samples.back();
  // At least 1, so a run that ends without corpses does not divide by zero; the line still prints
  // the true count. Growth of 3145728 bytes over 96 corpses gives 32.0 KB each.
  const double corpses = static_cast<double>(std::max(1LL, last.corpses));
  std::printf("RSS %.1f MB -> %.1f MB, heap %.1f MB -> %.1f MB over %lld corpses: %.1f KB RSS, %.1f KB heap per corpse\n",
              megabytes(first.residentBytes), megabytes(last.residentBytes), megabytes(first.heapBytes),
              megabytes(last.heapBytes), last.corpses, (last.residentBytes - first.residentBytes) / corpses / 1024.0,
              (last.heapBytes - first.heapBytes) / corpses / 1024.0);
  return 0;
}
