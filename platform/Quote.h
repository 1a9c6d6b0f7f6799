// Text from files and scripts shown in messages: names, keys, paths, values.
//
// Whatever a file holds must reach a terminal as plain characters: a NUL must not cut a message
// short, and control, escape and bidirectional characters must not move the cursor, clear the
// screen or reorder what follows. Printable text (UTF-8 included) stands as it is.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace furtif {

// `text` between single quotes with `\`, `'`, control and bidi characters and bytes that are not
// UTF-8 written as escapes (`\n`, `\x1b`, `\u{202e}`); past `maxBytes` of input it ends in "...".
std::string quoteText(std::string_view text, std::size_t maxBytes = 120);

// A JSON value for a message: strings quoted as above, numbers as written, arrays and objects
// shown two levels deep ("[1, [2, [...]]]") and cut after about `maxBytes`. Never recurses
// further, whatever the value's depth.
std::string quoteJson(const nlohmann::json& value, std::size_t maxBytes = 120);

// `text` with control and bidi characters and stray bytes escaped, and nothing else changed: the
// last guard on a whole message before it is printed. Idempotent on text `quoteText` produced.
std::string printable(std::string_view text);

}  // namespace furtif
