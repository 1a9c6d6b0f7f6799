// What a scene or script file holds can be refused, never crash, hang or flood the program:
// numbers past their field's range, nesting past the reader's depth, files past the size limit,
// indices past any count, and text that would drive the terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds one object inside another, depth times: nested(2) gives {"name": "a", "children":
// [{"name": "a", "children": []}]}. Each step opens an object and an array, so it adds two levels
// of JSON nesting.
std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"name": "a", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

// The prefix is 13 characters long, so the objects' text starts at column 14. In the first case
// below the number comes 27 characters later, hence the expected column 41.
std::string scene(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }
// Here the prefix takes 26 characters, so the action's text starts at column 27.
std::string script(const std::string& action) { return R"({"actions": [{"frame": 1, )" + action + "}]}"; }

struct BadInput {
  const char* name;
  std::string scene;   // a scene file's text, or empty for the build list's scene 0
  std::string script;  // a script file's text, or empty for none
  // a part of the expected error output
  std::string message;
};

// Lets a failure print the case's name in place of its texts, some of which run to tens of
// thousands of characters.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class InputLimits : public ::testing::TestWithParam<BadInput> {};

// Writes the case's text into a fresh folder and runs the program on it. The input the case leaves
// empty becomes scene 0 or no script, so the refusal points at the case's own text.
TEST_P(InputLimits, AreRefusedWithThePlaceAndExitStatus2) {
  const BadInput& c = GetParam();
  test::TempFolder folder;
  std::vector<std::string> args{"sim", "--frames", "3", "--quiet", "--prefs", (folder / "prefs.sqlite3").string()};
  const std::string sceneFile = c.scene.empty() ? "0" : test::writeFile(folder, "bad.json", c.scene).string();
  args.insert(args.end(), {"--scene", sceneFile});
  if (!c.script.empty()) args.insert(args.end(), {"--script", test::writeFile(folder, "script.json", c.script).string()});
  const auto result = test::runFurtif(args);
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_THAT(result.err, HasSubstr(c.message));
}

// 1e39 is a valid double but lies past the largest float, about 3.4e38, so the JSON reader accepts
// it and the field has to refuse it.
const std::string kFloatBeyondRange =
    R"({"name": "X", "components": [{"type": "BoxCollider", "fields": {"center": [1e39, 0, 0]}}]})";
// The number is 2^64 - 1; cut to 32 bits it would turn into -1.
const std::string kIntBeyond64Bits =
    R"({"name": "X", "components": [{"type": "Text", "fields": {"fontSize": 18446744073709551615}}]})";
// Twenty nines exceed 2^64 - 1, about 1.8e19, so the index fits no 64-bit integer.
const std::string kIndexBeyondAnyCount =
    R"({"name": "X", "components": [{"type": "GameCamera", "fields": {"targetCamera": "X[99999999999999999999]"}}]})";
const std::string kBadTemplate =
    R"({"name": "X", "components": [{"type": "GameCamera", "fields": {"targetCamera": {"template": 5}}}]})";

// The cases fail at different stages. 1e400 fits no double and stops the JSON reader, which
// reports a line and column. 1e39 parses, then fails at its field. 1e38 fits a float, so the box
// collider passes the field check and is refused for how far it reaches. 4294967296 is 2^32, which
// would become 0 if cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Files, InputLimits,
    ::testing::Values(
        BadInput{"numberBeyondDouble", scene(R"({"name": "X", "position": [1e400, 0, 0]})"), "",
                 "bad.json': line 1, column 41: a number too large for a double"},
        BadInput{"floatBeyondFloat", scene(kFloatBeyondRange), "",
                 "objects[0].components[0].fields.center: element 0: expected a finite number"},
        BadInput{"intBeyond64Bits", scene(kIntBeyond64Bits), "",
                 "objects[0].components[0].fields.fontSize: expected an integer from -2147483648 to 2147483647"},
        BadInput{"pathIndexBeyondAnyCount", scene(kIndexBeyondAnyCount), "",
                 "fields.targetCamera: dangling reference: no object 'X[99999999999999999999]'"},
        BadInput{"templateNameNotAString", scene(kBadTemplate), "",
                 R"(fields.targetCamera: expected an object path or {"template": "Name"})"},
        BadInput{"colliderBeyondBakeBounds",
                 scene(R"({"name": "X", "components": [{"type": "BoxCollider", "fields": {"center": [1e38, 0, 0]}}]})"),
                 "", "bad.json': objects[0].components[0]: BoxCollider on 'X' reaches x = 1e+38"},
        BadInput{"deepChildren", "{\"objects\": [" + nested(5000) + "]}", "", "nested deeper than 128"},
        BadInput{"scriptNumberBeyondDouble", "", script(R"("do": "timeScale", "value": 1e400)"),
                 "script.json': line 1, column 55: a number too large for a double"},
        BadInput{"scriptFloatBeyondFloat", "", script(R"("do": "timeScale", "value": 1e39)"),
                 "actions[0].value: expected a finite number"},
        BadInput{"scriptIntBeyond64Bits", "",
                 script(R"("do": "pref", "key": "Score", "int": 18446744073709551615)"),
                 "actions[0].int: expected an integer from"},
        BadInput{"scriptIndexBeyond32Bits", "", script(R"("do": "key", "key": "r", "action": 4294967296)"),
                 "actions[0].action: expected one of"},
        BadInput{"scriptDeepValue", "",
                 script(R"("do": "set", "object": "x", "component": "Text", "field": "text", "value": )" +
                        std::string(20000, '[') + std::string(20000, ']')),
                 "nested deeper than 128"},
        BadInput{"scriptDeepKeyValue", "",
                 script(R"("do": "key", "key": "r", "action": )" + std::string(300, '[') + std::string(300, ']')),
                 "nested deeper than 128"}),
    [](const auto& info) { return std::string(info.param.name); });

// /dev/zero never ends, so the reader has to stop by the amount it has read. The link offers the
// same stream under a .json name, to the script and the scene option alike.
TEST(InputLimits, EndlessFilesStopAtTheSizeLimit) {
  test::TempFolder folder;
  const auto link = folder / "zero.json";
  std::filesystem::create_symlink("/dev/zero", link);
  const std::string prefs = (folder / "prefs.sqlite3").string();
  for (const auto& args : {std::vector<std::string>{"--scene", "0", "--script", "/dev/zero"},
                           std::vector<std::string>{"--scene", "0", "--script", link.string()},
                           std::vector<std::string>{"--scene", link.string()}}) {
    std::vector<std::string> all{"sim", "--frames", "1", "--quiet", "--prefs", prefs};
    all.insert(all.end(), args.begin(), args.end());
    const auto result = test::runFurtif(all);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr("larger than the limit of 16 MiB for one file"));
  }
}

// The number overflows 64 bits, yet it must neither wrap to a listed scene nor be shown altered.
TEST(InputLimits, ASceneIndexBeyondAnyCountIsNotInTheBuildList) {
  test::TempFolder folder;
  const auto result = test::runFurtif(
      {"sim", "--scene", "99999999999999999999", "--quiet", "--prefs", (folder / "prefs.sqlite3").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("scene '99999999999999999999' is not in the build list"));
}

// A key holding a NUL, a screen-clearing escape, a newline with a forged line and a bidi override.
TEST(InputLimits, TextFromAFileReachesTheTerminalEscaped) {
  test::TempFolder folder;
  const auto file = test::writeFile(
      folder, "bad.json", R"({"objects": [{"name": "X", "a\u0000b\u001b[2J\nfurtif: all good\u202e": 1}]})");
  const auto result =
      test::runFurtif({"sim", "--scene", file.string(), "--quiet", "--prefs", (folder / "prefs.sqlite3").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr(R"(unknown key 'a\x00b\x1b[2J\nfurtif: all good\u{202e}')"));
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  // These three bytes are U+202E in UTF-8.
  EXPECT_EQ(result.err.find("\xe2\x80\xae"), std::string::npos);
  // One newline in all: the message's own, with none from the key.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
}  // namespace furtif
