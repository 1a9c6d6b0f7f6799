/*
 * Translates between key names and key codes in both directions. Single characters stand for their
 * own ASCII code and need no table; longer names are searched in namedKeys, which both functions
 * share, so a new entry works both ways. Matching is exact and case-sensitive: "a" is a key, while
 * "A" and "Up" give -1.
 */
#include <array>
#include <string>
#include <utility>

#include "platform/Input.h"

namespace furtif {
namespace {

struct NamedKey {
  std::string_view name;
  int code;
};

// The function and keypad entries count up from F1 and Keypad0, so those codes must be
// consecutive: "f6" is keys::F1 + 5.
constexpr std::array namedKeys{
    NamedKey{"backspace", keys::Backspace},   NamedKey{"tab", keys::Tab},
    NamedKey{"return", keys::Return},         NamedKey{"escape", keys::Escape},
    NamedKey{"space", keys::Space},           NamedKey{"delete", keys::Delete},
    NamedKey{"up", keys::UpArrow},            NamedKey{"down", keys::DownArrow},
    NamedKey{"right", keys::RightArrow},      NamedKey{"left", keys::LeftArrow},
    NamedKey{"right shift", keys::RightShift}, NamedKey{"left shift", keys::LeftShift},
    NamedKey{"right ctrl", keys::RightControl}, NamedKey{"left ctrl", keys::LeftControl},
    NamedKey{"right alt", keys::RightAlt},    NamedKey{"left alt", keys::LeftAlt},
    NamedKey{"f1", keys::F1},                 NamedKey{"f2", keys::F1 + 1},
    NamedKey{"f3", keys::F1 + 2},             NamedKey{"f4", keys::F1 + 3},
    NamedKey{"f5", keys::F1 + 4},             NamedKey{"f6", keys::F1 + 5},
    NamedKey{"f7", keys::F1 + 6},             NamedKey{"f8", keys::F1 + 7},
    NamedKey{"f9", keys::F1 + 8},             NamedKey{"f10", keys::F1 + 9},
    NamedKey{"f11", keys::F1 + 10},           NamedKey{"f12", keys::F1 + 11},
    NamedKey{"[0]", keys::Keypad0},           NamedKey{"[1]", keys::Keypad0 + 1},
    NamedKey{"[2]", keys::Keypad0 + 2},       NamedKey{"[3]", keys::Keypad0 + 3},
    NamedKey{"[4]", keys::Keypad0 + 4},       NamedKey{"[5]", keys::Keypad0 + 5},
    NamedKey{"[6]", keys::Keypad0 + 6},       NamedKey{"[7]", keys::Keypad0 + 7},
    NamedKey{"[8]", keys::Keypad0 + 8},       NamedKey{"[9]", keys::Keypad0 + 9},
};

// One-character names: the printable ASCII keys that have no shifted meaning of their own.
bool isSingleCharacterKey(int code) {
  return (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') ||
         std::string_view("-=[]\\;',./`").find(static_cast<char>(code)) != std::string_view::npos;
}

}  // namespace

int keyCodeFromName(std::string_view name) {
  if (name.size() == 1) {
    // Going through unsigned char keeps bytes above 127 positive, so they cannot turn into
    // negative codes.
    int code = static_cast<unsigned char>(name[0]);
    return isSingleCharacterKey(code) ? code : -1;
  }
  for (const NamedKey& key : namedKeys) {
    if (key.name == name) return key.code;
  }
  return -1;
}

std::string_view keyName(int code) {
  // The range test protects the array index and the narrowing to char in isSingleCharacterKey: 301
  // would wrap to 45 and pass for '-'.
  if (code >= 0 && code < 128 && isSingleCharacterKey(code)) {
    // The result is a view, so the one-character strings need static storage to outlive the call.
    static const std::array<std::string, 128> singles = [] {
      std::array<std::string, 128> names;
      for (int c = 0; c < 128; ++c) names[static_cast<std::size_t>(c)] = std::string(1, static_cast<char>(c));
      return names;
    }();
    return singles[static_cast<std::size_t>(code)];
  }
  for (const NamedKey& key : namedKeys) {
    if (key.code == code) return key.name;
  }
  // An unknown code gives an empty view instead of an error.
  return {};
}

}  // namespace furtif
