#include "platform/Log.h"

#include <algorithm>
#include <ostream>

namespace furtif {

void Log::info(std::string_view line) { add({}, line); }
void Log::warning(std::string_view line) { add("warning: ", line); }
void Log::error(std::string_view line) { add("error: ", line); }

void Log::debug(std::string_view line) {
  if (echo_ && showDebug_) *echo_ << line << '\n';
  lines_.emplace_back(line);
}

void Log::timing(std::string_view line) {
  if (echo_ && showDebug_) *echo_ << line << '\n';
  timings_.emplace_back(line);
}

void Log::add(std::string_view prefix, std::string_view line) {
  std::string text(prefix);
  text += line;
  if (echo_) *echo_ << text << '\n';
  lines_.push_back(std::move(text));
}

bool Log::contains(std::string_view line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

}  // namespace furtif
