/*
 * Turns untrusted text and JSON values into strings fit for messages. Text passes through one loop
 * that decodes a UTF-8 sequence at a time and copies it, escapes it, or writes a malformed byte in
 * hex. Quoting shortens the text before that loop and adds the quotes after it. The JSON writer
 * calls itself for nested containers and sends strings and keys through the same quoting.
 */
#include "platform/Quote.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace furtif {

namespace {

// Length of the UTF-8 sequence at `text[at]` and its code point, or 0 when the bytes are not
// well-formed UTF-8 (overlong forms and surrogates included).
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop reads any continuation byte, so a sequence cut short at the end of the
  // text returns 0 and is not read past.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // The bytes C0 AF decode to 0x2F, below the 0x80 that a two-byte form must reach, so they count
  // as malformed.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// C0 and C1 controls, DEL, and the characters that reorder or hide text in a terminal.
bool isHazard(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200B ||
         (code >= 0x200E && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

void appendEscape(std::string& out, char32_t code) {
  char buffer[16];
  switch (code) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (code < 0x80) {
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(code));
  } else {
    std::snprintf(buffer, sizeof buffer, "\\u{%04x}", static_cast<unsigned>(code));
  }
  out += buffer;
}

void appendByte(std::string& out, unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(byte));
  out += buffer;
}

// Copies `text` with hazards escaped; with `strict`, backslashes and quotes too.
std::string escape(std::string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = decodeUtf8(text, i, code);
    if (length == 0) {
      appendByte(out, static_cast<unsigned char>(text[i]));
      // Steps over one byte only, so a valid sequence right after a stray byte is still decoded
      // from its own lead byte.
      ++i;
      continue;
    }
    if (isHazard(code)) {
      appendEscape(out, code);
    } else if (strict && (code == '\\' || code == '\'')) {
      out += '\\';
      out += static_cast<char>(code);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

// maxBytes is a soft limit: it is tested between parts, so the part being written and the closing
// brackets may go past it.
void appendJson(std::string& out, const nlohmann::json& value, int depth, std::size_t maxBytes) {
  if (out.size() > maxBytes) return;
  if (value.is_string()) {
    out += quoteText(value.get_ref<const std::string&>(), maxBytes);
  } else if (value.is_array() || value.is_object()) {
    const bool array = value.is_array();
    out += array ? '[' : '{';
    // Containers below the second level shrink to dots, which also bounds the recursion:
    // {"a":[[1]]} becomes {'a': [[...]]}. Empty ones still show as [] or {}.
    if (depth >= 2 && !value.empty()) {
      out += "...";
    } else {
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (out.size() > maxBytes) {
          out += ", ...";
          break;
        }
        if (!first) out += ", ";
        first = false;
        if (!array) out += quoteText(it.key(), maxBytes) + ": ";
        appendJson(out, *it, depth + 1, maxBytes);
      }
    }
    out += array ? ']' : '}';
  } else {
    // Scalars: dump() cannot recurse on them.
    out += value.dump();
  }
}

}  // namespace

std::string quoteJson(const nlohmann::json& value, std::size_t maxBytes) {
  std::string out;
  appendJson(out, value, 0, maxBytes);
  return out;
}

std::string quoteText(std::string_view text, std::size_t maxBytes) {
  const bool cut = text.size() > maxBytes;
  if (cut) {
    // text[end] exists because the text is longer than maxBytes. With the bytes 61 C3 A9 and a
    // limit of 2, end starts on A9, steps back to C3, and only "a" is kept.
    std::size_t end = maxBytes;
    // Not in the middle of a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  // The limit counts source bytes, so escapes can make the result longer than maxBytes. The dots
  // stand outside the closing quote, which tells a cut from dots in the text itself.
  return "'" + escape(text, true) + (cut ? "'..." : "'");
}

std::string printable(std::string_view text) { return escape(text, false); }

}  // namespace furtif
