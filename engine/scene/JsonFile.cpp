#include "engine/scene/JsonFile.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace furtif {

namespace {

// Turns a byte offset into something a person can find in an editor.
std::string lineAndColumn(std::string_view text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string withoutLibraryPrefix(std::string message) {
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> "syntax error ..."
  if (message.rfind("[json.exception", 0) == 0) {
    const auto colon = message.find(": ");
    const auto bracket = message.find("] ");
    if (colon != std::string::npos) {
      message.erase(0, colon + 2);
    } else if (bracket != std::string::npos) {
      message.erase(0, bracket + 2);
    }
  }
  return message;
}

// The offset of the first bracket that opens one level too many, if any. Strings are skipped,
// so brackets inside them do not count.
std::optional<std::size_t> tooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > json_limits::maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// Builds the value like nlohmann's own reader, but keeps the offset of whatever went wrong:
// its reader throws number overflows ("1e400") without one.
class DomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(number_integer_t value) { return put(value); }
  bool number_unsigned(number_unsigned_t value) { return put(value); }
  bool number_float(number_float_t value, const string_t&) { return put(value); }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(string_t& name) {
    member_ = &(*open_.back())[name];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    // 406: a number beyond the range of a double, which the library reports without a place;
    // `position` is just past it, and a person looks for where it starts.
    const bool overflow = error.id == 406;
    errorAt_ = overflow && position >= token.size() ? position - token.size() : (position > 0 ? position - 1 : 0);
    error_ = overflow ? "a number too large for a double" : "malformed JSON: " + withoutLibraryPrefix(error.what());
    return false;
  }

  Json take() { return std::move(root_); }
  std::size_t errorAt() const { return errorAt_; }
  const std::string& error() const { return error_; }

 private:
  template <class V>
  bool put(V&& value) {
    place() = Json(std::forward<V>(value));
    return true;
  }
  bool open(Json container) {
    Json& slot = place();
    slot = std::move(container);
    open_.push_back(&slot);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  Json& place() {
    if (open_.empty()) return root_;
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(nullptr);
      return container.back();
    }
    return *member_;
  }

  Json root_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
  std::size_t errorAt_ = 0;
  std::string error_;
};

// Reads at most one byte past the limit, so an endless file (a device, a pipe) stops there.
std::string readBounded(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file, "", "cannot open the file");
  std::string text;
  char buffer[64 * 1024];
  while (in && text.size() <= json_limits::maxFileBytes) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (text.size() > json_limits::maxFileBytes) {
    throw SceneError(file, "", "larger than the limit of " + std::to_string(json_limits::maxFileBytes >> 20) +
                                   " MiB for one file");
  }
  return text;
}

}  // namespace

Json parseJsonText(std::string_view text, const std::filesystem::path& file) {
  if (const auto at = tooDeepAt(text)) {
    throw SceneError(file, lineAndColumn(text, *at),
                     "nested deeper than " + std::to_string(json_limits::maxDepth) + " arrays and objects");
  }
  DomBuilder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    throw SceneError(file, lineAndColumn(text, builder.errorAt()), builder.error());
  }
  return builder.take();
}

Json readJsonFile(const std::filesystem::path& file) { return parseJsonText(readBounded(file), file); }

const char* jsonKindOf(const Json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  return "a number";
}

}  // namespace furtif
