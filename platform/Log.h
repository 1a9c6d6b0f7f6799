// The game's log: every line is kept (dumps and tests read it) and echoed to an output stream.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace furtif {

class Log {
 public:
  // `echo` may be null for a silent log.
  explicit Log(std::ostream* echo = nullptr) : echo_(echo) {}

  void info(std::string_view line);
  void warning(std::string_view line);
  void error(std::string_view line);
  // Lines only developers need (what the engine set up): kept like the others, echoed only
  // when `showDebug` is on (`--verbose`).
  void debug(std::string_view line);
  // Measurements (bake times, load times): kept apart from `lines()` so that dumps of the same
  // run stay identical on any machine; echoed like debug lines.
  void timing(std::string_view line);

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::string>& timings() const { return timings_; }
  bool contains(std::string_view line) const;
  void setEcho(std::ostream* echo) { echo_ = echo; }
  void setShowDebug(bool show) { showDebug_ = show; }

 private:
  void add(std::string_view prefix, std::string_view line);

  std::ostream* echo_;
  bool showDebug_ = false;
  std::vector<std::string> lines_;
  std::vector<std::string> timings_;
};

}  // namespace furtif
