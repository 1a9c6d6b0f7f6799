/*
 * Stores lines made `printable` and echoes them when a stream is set. `debug` and `timing` echo
 * only with `showDebug_` on, and `timing` keeps its lines in a separate list.
 */
#include "platform/Log.h"

#include <algorithm>
#include <ostream>

#include "platform/Quote.h"

namespace furtif {

void Log::info(std::string_view line) { add({}, line); }
void Log::warning(std::string_view line) { add("warning: ", line); }
void Log::error(std::string_view line) { add("error: ", line); }

void Log::debug(std::string_view line) {
  std::string text = printable(line);
  if (echo_ && showDebug_) *echo_ << text << '\n';
  lines_.push_back(std::move(text));
}

void Log::timing(std::string_view line) {
  std::string text = printable(line);
  if (echo_ && showDebug_) *echo_ << text << '\n';
  timings_.push_back(std::move(text));
}

// Lines may quote names from files: one line stays one line, and nothing drives the terminal.
void Log::add(std::string_view prefix, std::string_view line) {
  std::string text(prefix);
  text += printable(line);
  if (echo_) *echo_ << text << '\n';
  lines_.push_back(std::move(text));
}

bool Log::contains(std::string_view line) const {
  // Compares whole stored lines, prefix included: a warning "x" is found as "warning: x". Timings
  // are not searched.
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

}  // namespace furtif
