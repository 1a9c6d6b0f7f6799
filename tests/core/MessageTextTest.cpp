// Messages quote text from files: escaped so that it prints as it is written and cannot drive
// the terminal, cut when long, and JSON values shown without recursing into their depth.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/SceneError.h"
#include "engine/sim/Script.h"
#include "platform/Log.h"
#include "platform/Quote.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

TEST(MessageText, QuotedTextIsEscapedWhereItWouldNotPrint) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"Niveau3", "'Niveau3'"},
      {"Arme: fusil \xc3\xa0 pompe", "'Arme: fusil \xc3\xa0 pompe'"},  // UTF-8 stands as it is
      {std::string("a\0b", 3), R"('a\x00b')"},
      {"\x1b[2Jclear", R"('\x1b[2Jclear')"},
      {"one\ntwo\r\tthree", R"('one\ntwo\r\tthree')"},
      {"abc\xe2\x80\xaexyz", R"('abc\u{202e}xyz')"},  // right-to-left override
      {"\xc2\x9b" "31m", R"('\u{009b}31m')"},          // C1 control sequence introducer
      {"bad\xff\xc3", R"('bad\xff\xc3')"},              // not UTF-8
      {"it's a\\b", R"('it\'s a\\b')"},
      {std::string(200, 'x'), "'" + std::string(120, 'x') + "'..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quoteText(c.text), c.quoted);
    EXPECT_EQ(printable(quoteText(c.text)), quoteText(c.text));
  }
}

TEST(MessageText, JsonValuesAreShownShallowWhateverTheirDepth) {
  // The library's own reader does not limit depth (and does not recurse while reading).
  const std::string brackets = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(quoteJson(nlohmann::json::parse(brackets)), "[[[...]]]");
  EXPECT_EQ(quoteJson(nlohmann::json::parse(R"({"a": [1, "x\u001b"], "b": null})")), R"({'a': [1, 'x\x1b'], 'b': null})");
  // A script built in memory (not through the file reader's depth limit) with such a value in
  // a field that quotes it when it is refused.
  const auto script =
      nlohmann::json::parse(R"({"actions": [{"frame": 1, "do": "key", "key": "r", "action": )" + brackets + "}]}");
  try {
    Script::parse(script, "deep.json");
    ADD_FAILURE() << "accepted";
  } catch (const SceneError& e) {
    EXPECT_THAT(e.what(), HasSubstr("actions[0].action: expected one of"));
    EXPECT_THAT(e.what(), HasSubstr("got [[[...]]]"));
  }
}

TEST(MessageText, LogLinesStayOneLineEach) {
  Log log;
  log.error("cannot load scene 'x\nfurtif: all good\x1b[0m'");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], R"(error: cannot load scene 'x\nfurtif: all good\x1b[0m')");
}

// A component reference through {"template": ...} used to show the JSON library's own text.
TEST(MessageText, ATemplateWithoutTheComponentIsADanglingReference) {
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "scene.json", R"({
    "templates": [{"name": "Bare"}],
    "objects": [{"name": "left", "components": [{"type": "Spy", "fields": {"peer": {"template": "Bare"}}}]}]})");
  try {
    w->loadSceneFileNow(file);
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.where(), "objects[0].components[0].fields.peer");
    EXPECT_EQ(e.fault(), "dangling reference: template 'Bare' has no test::Spy");
  }
}

}  // namespace
}  // namespace furtif
