// The little test runner of the browser build's node programs (no GoogleTest in the browser
// prefix): named cases, checks that say what they expected, and the closing count.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace furtif::nodecheck {

struct Tally {
  int passed = 0;
  int failed = 0;
  int failedInCase = 0;
};

inline Tally& tally() {
  static Tally counts;
  return counts;
}

inline void check(bool ok, const std::string& what) {
  if (ok) return;
  ++tally().failedInCase;
  std::printf("    FAILED: %s\n", what.c_str());
}

template <class A, class B>
void checkEqual(const A& actual, const B& expected, const std::string& what) {
  check(actual == expected, what);
}

inline void runCase(const char* name, const std::function<void()>& body) {
  tally().failedInCase = 0;
  try {
    body();
  } catch (const std::exception& error) {
    check(false, std::string("threw: ") + error.what());
  }
  const bool ok = tally().failedInCase == 0;
  ++(ok ? tally().passed : tally().failed);
  std::printf("%s %s\n", ok ? "[  OK  ]" : "[FAILED]", name);
  std::fflush(stdout);
}

// The closing line test runners read; the program's exit status.
inline int finish(const char* program) {
  std::printf("%s: %d passed, %d failed\n", program, tally().passed, tally().failed);
  std::fflush(stdout);
  return tally().failed == 0 ? 0 : 1;
}

}  // namespace furtif::nodecheck
