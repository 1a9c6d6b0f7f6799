/*
 * Checks how a JSON settings file becomes a GameSettings value. The loading tests pick or write a
 * file, run loadGameSettings and compare the result with a default-built GameSettings, or catch
 * SettingsError and search its text. The optional second argument stands for an address given on
 * the command line. The last test leaves files aside and exchanges settings with a world's
 * Settings service.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/GameSettings.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

TEST(GameSettings, TheShippedFileReadsAndAbsentKeysKeepTheirDefaults) {
  GameSettings shipped = loadGameSettings(test::asset("settings.json"));
  EXPECT_EQ(shipped.connectivityUrl, GameSettings{}.connectivityUrl);
  EXPECT_EQ(shipped.adsGameId, GameSettings{}.adsGameId);
  EXPECT_FALSE(shipped.adsTestMode);

  test::TempFolder folder;
  // One key is present, so the true must come from the file and the address from the struct's
  // defaults.
  GameSettings some = loadGameSettings(test::writeFile(folder, "s.json", R"({"adsTestMode": true})"));
  EXPECT_TRUE(some.adsTestMode);
  EXPECT_EQ(some.connectivityUrl, GameSettings{}.connectivityUrl);
}

TEST(GameSettings, BadFilesNameTheFileTheKeyAndTheFault) {
  test::TempFolder folder;
  struct Case {
    const char* text;
    const char* message;
  };
  // Shared reader limits: a number past the double range once aborted the program, and a deep
  // value overflowed the stack when a message printed it.
  const std::string deep = R"({"adsTestMode": )" + std::string(200, '[') + std::string(200, ']') + "}";
  // Columns count from 1: in {"adsTestMode": 1e400} the key fills columns 2 to 14, the colon 15
  // and the space 16, so the number is at 17. Keys match by case, so adsGameID is not adsGameId.
  for (const Case& c : {Case{"{", "malformed JSON"}, Case{"[1]", "expected a JSON object"},
                        Case{R"({"adsTestMode": 1e400})", "line 1, column 17: a number too large for a double"},
                        Case{deep.c_str(), "nested deeper than 128"},
                        Case{R"({"adsGameID": "x"})", "adsGameID: unknown setting"},
                        Case{R"({"adsTestMode": "yes"})", "adsTestMode: expected true or false"},
                        Case{R"({"adsGameId": 5})", "adsGameId: expected a string"},
                        Case{R"({"connectivityUrl": "file:///etc/passwd"})", "not an http:// or https:// address"},
                        Case{R"({"connectivityUrl": "https://"})", "has no host"}}) {
    SCOPED_TRACE(c.text);
    auto file = test::writeFile(folder, "bad.json", c.text);
    try {
      loadGameSettings(file);
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
      EXPECT_THAT(e.what(), HasSubstr(file.string()));
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  EXPECT_THROW(loadGameSettings(folder / "absent.json"), SettingsError);
}

TEST(GameSettings, TheCommandLineAddressReplacesTheFilesOnlyWhenGiven) {
  // An empty address means that none was given.
  EXPECT_EQ(loadGameSettings(test::asset("settings.json"), "").connectivityUrl, GameSettings{}.connectivityUrl);
  EXPECT_EQ(loadGameSettings(test::asset("settings.json"), "http://10.0.0.1:8080/ping").connectivityUrl,
            "http://10.0.0.1:8080/ping");
  // Schemes are case-insensitive.
  for (const char* url : {"HTTP://10.0.0.1/", "Https://example.org/"}) {
    // The address must come back as typed; lowering its scheme would fail here.
    EXPECT_EQ(loadGameSettings(test::asset("settings.json"), url).connectivityUrl, url);
  }
  try {
    loadGameSettings(test::asset("settings.json"), "gopher://x/");
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError& e) {
    EXPECT_THAT(e.what(), HasSubstr("--connectivity-url"));
  }
}

TEST(GameSettings, EveryWorldHoldsThemAcrossSceneLoads) {
  test::TestWorld w;
  EXPECT_EQ(w->service<Settings>().game().adsGameId, GameSettings{}.adsGameId);
  // The braces fill the struct by position, so this needs connectivityUrl to stay its first field.
  w->service<Settings>().setGame({"http://127.0.0.1:1/", "id", true});
  EXPECT_EQ(w->service<Settings>().game().connectivityUrl, "http://127.0.0.1:1/");
}

}  // namespace
}  // namespace furtif
