/*
 * Exercises the sim command at two levels. The script tests work in this process: they load a
 * scene into a TestWorld, parse a Script, run its actions and look at the dump or the SceneError.
 * The command tests start the program through runFurtif and judge its exit status, its output and
 * the files it leaves: status 2 for refused arguments and bad scene or script files, 1 for a
 * preferences file or dump that fails. simArgs keeps the preferences in the folder it is given, so
 * its runs share stored values only if they share a folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "engine/sim/OutputFile.h"
#include "engine/sim/Script.h"
#include "engine/sim/WorldDump.h"
#include "engine/scene/SceneError.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;
using test::runFurtif;

// Builds a run of 90 frames of 0.02 s, 1.8 s in all, with its preferences in folder. An empty
// script or dump leaves that option out, since the program refuses an empty file name.
std::vector<std::string> simArgs(const test::TempFolder& folder, const std::string& scene, const std::string& script,
                                  const std::string& dump, const std::string& seed = "7") {
  std::vector<std::string> args{"sim", "--scene", scene, "--frames", "90", "--dt", "0.02", "--seed", seed,
                                "--prefs", (folder / "prefs.sqlite3").string(), "--quiet"};
  if (!script.empty()) args.insert(args.end(), {"--script", script});
  if (!dump.empty()) args.insert(args.end(), {"--dump", dump});
  return args;
}

TEST(SimScript, ActionsReachTheWorldAndTheDumpShowsThem) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/spies.json"));
  const Script script = Script::parse(nlohmann::json::parse(R"({"actions": [
    {"frame": 1, "do": "pref", "key": "Score", "int": 300},
    {"frame": 1, "do": "pref", "key": "lastArme", "string": "gun"},
    {"frame": 2, "do": "set", "object": "left", "component": "Spy", "field": "label", "value": "renamed"},
    {"frame": 3, "do": "call", "object": "right", "component": "Spy", "operation": "Ping"},
    {"frame": 3, "do": "call", "object": "right", "component": "Spy", "operation": "PingWith", "arg": 4},
    {"frame": 4, "do": "timeScale", "value": 0.5}
  ]})"), "script.json");
  // Frames count from 1. The actions of a frame run before its step, so the step already sees what
  // they changed; keep this order.
  for (long long frame = 1; frame <= 10; ++frame) {
    script.runFrame(frame, *w);
    w->step(0.02f);
  }
  const auto dump = dumpWorld(*w);
  EXPECT_EQ(dump["frames"], 10);
  EXPECT_EQ(dump["preferences"]["Score"], 300);
  EXPECT_EQ(dump["preferences"]["lastArme"], "gun");
  EXPECT_EQ(dump["timeScale"], 0.5);
  EXPECT_EQ(dump["scene"]["name"], "spies");
  ASSERT_EQ(dump["objects"].size(), 2u);
  EXPECT_EQ(dump["objects"][0]["path"], "left");
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["label"], "renamed");
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["other"], "right");
  // PingWith went to the same object, so a count of 1 also shows that it does not raise pings.
  EXPECT_EQ(dump["objects"][1]["components"][0]["fields"]["pings"], 1);
  EXPECT_NE(std::find(test::Spy::calls().begin(), test::Spy::calls().end(), "right:PingWith 4"), test::Spy::calls().end());
}

struct BadScript {
  const char* name;
  const char* script;
  long long failingFrame;  // 0: refused when loaded
  const char* message;
};

// What the component type alone can tell, such as a missing operation or field, is refused while
// parsing. Whether an object exists and whether a value suits its field comes out when the action
// runs, so those two cases carry a frame.
TEST(SimScript, BadActionsAreReportedWithTheirPlace) {
  const BadScript cases[] = {
      {"unknown action", R"({"actions": [{"frame": 1, "do": "jump"}]})", 0, "actions[0].do: unknown action 'jump'"},
      {"no frame", R"({"actions": [{"do": "pref", "key": "a", "int": 1}]})", 0, "actions[0].frame"},
      {"unknown key", R"({"actions": [{"frame": 1, "do": "pref", "key": "a", "int": 1, "colour": 2}]})", 0,
       "actions[0].colour: unknown key 'colour'"},
      {"both kinds", R"({"actions": [{"frame": 1, "do": "pref", "key": "a", "int": 1, "string": "b"}]})", 0,
       "exactly one of"},
      {"unknown operation", R"({"actions": [{"frame": 1, "do": "call", "object": "left", "component": "Spy", "operation": "Pong"}]})",
       0, "actions[0].operation: no operation 'Pong' on Spy"},
      {"unknown field", R"({"actions": [{"frame": 1, "do": "set", "object": "left", "component": "Spy", "field": "x", "value": 1}]})",
       0, "actions[0].field: unknown field 'x' on Spy"},
      {"missing object", R"({"actions": [{"frame": 5, "do": "call", "object": "nobody", "component": "Spy", "operation": "Ping"}]})",
       5, "actions[0]: no object 'nobody' (frame 5)"},
      {"wrong value type", R"({"actions": [{"frame": 2, "do": "set", "object": "left", "component": "Spy", "field": "label", "value": 1}]})",
       2, "value: expected a string"},
      {"not a list", R"({"actions": {"frame": 1}})", 0, "actions: expected an array"},
  };
  for (const BadScript& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so no action of an earlier script carries over.
    test::TestWorld w;
    w->loadSceneFileNow(test::fixture("scenes/spies.json"));
    try {
      const Script script = Script::parse(nlohmann::json::parse(c.script), "bad.json");
      // Reached only if parse returned, which a case with frame 0 must not allow.
      ASSERT_NE(c.failingFrame, 0) << "the script was accepted";
      // Frames before the failing one must pass quietly: for 'missing object' 1 to 4 run, then 5
      // throws.
      for (long long frame = 1; frame < c.failingFrame; ++frame) script.runFrame(frame, *w);
      script.runFrame(c.failingFrame, *w);
      FAIL() << "the action ran";
    } catch (const SceneError& e) {
      EXPECT_THAT(e.what(), HasSubstr("'bad.json': "));
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// The two runs have separate folders, so the second cannot read preferences written by the first.
// One gives the scene by its build-list name and the other by its file, so equal dumps also show
// that the way of naming leaves no trace.
TEST(SimCommand, SameSceneScriptAndSeedGiveIdenticalDumps) {
  test::TempFolder first;
  test::TempFolder second;
  const auto script = test::asset("scripts/demo.json").string();
  const auto a = (first / "dump.json").string();
  const auto b = (second / "dump.json").string();
  ASSERT_EQ(runFurtif(simArgs(first, "Demo", script, a)).status, 0);
  ASSERT_EQ(runFurtif(simArgs(second, test::asset("scenes/Demo.json").string(), script, b)).status, 0);
  const std::string dumpA = test::readText(a);
  // Two empty dumps would be equal and prove nothing.
  EXPECT_FALSE(dumpA.empty());
  EXPECT_EQ(dumpA, test::readText(b));
}

TEST(SimCommand, BadFilesExitWithStatusTwoAndNameTheFile) {
  test::TempFolder folder;
  // The text is 13 characters long, so the reader meets its end at column 14.
  const auto script = test::writeFile(folder, "script.json", "{\"actions\": [").string();
  auto result = runFurtif(simArgs(folder, "0", script, ""));
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr(script + "': line 1, column 14: malformed JSON"));

  const auto scene = test::writeFile(folder, "scene.json", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})").string();
  result = runFurtif(simArgs(folder, scene, "", ""));
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr(scene + "': objects[0].components[0].type: unknown component 'Nope'"));
}

TEST(SimCommand, UnknownSceneArgumentIsRefused) {
  test::TempFolder folder;
  for (const char* scene : {"99", "Nowhere"}) {
    const auto result = runFurtif(simArgs(folder, scene, "", ""));
    EXPECT_EQ(result.status, 2) << scene;
    EXPECT_THAT(result.err, HasSubstr("scene")) << scene;
  }
}

// The file must come through unchanged: a program that recreated it would destroy somebody's data.
// Status 1 sets this apart from the 2 of a refused argument.
TEST(SimCommand, APreferencesFileThatIsNotOursStopsTheProgram) {
  test::TempFolder folder;
  const auto prefs = test::writeFile(folder, "prefs.sqlite3", "this is not a database, but somebody's notes");
  const auto result = runFurtif({"sim", "--scene", "0", "--frames", "1", "--prefs", prefs.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr(prefs.string()));
  EXPECT_EQ(test::readText(prefs.string()), "this is not a database, but somebody's notes");
}

struct BadArgumentCase {
  const char* name;
  std::vector<std::string> args;  // with `--scene 0` and a fresh `--prefs` unless given
  const char* message;
  friend void PrintTo(const BadArgumentCase& c, std::ostream* out) { *out << c.name; }
};

class BadArguments : public ::testing::TestWithParam<BadArgumentCase> {};

// Every refusal exits 2 before anything runs and says what the option takes, in words.
TEST_P(BadArguments, AreRefusedWithWhatTheOptionTakes) {
  const BadArgumentCase& c = GetParam();
  test::TempFolder folder;
  std::vector<std::string> args{"sim"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // Looks for the option among the case's own arguments, so that the defaults below never give it
  // twice.
  const auto given = [&c](const char* option) { return std::find(c.args.begin(), c.args.end(), option) != c.args.end(); };
  // Without a valid scene the run could be refused for that instead of the option under test.
  if (!given("--scene")) args.insert(args.end(), {"--scene", "0"});
  if (!given("--prefs")) args.insert(args.end(), {"--prefs", (folder / "prefs.sqlite3").string()});
  const auto result = runFurtif(args);
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_THAT(result.err, HasSubstr(c.message));
  EXPECT_LT(result.err.size(), 300u) << result.err;
  EXPECT_EQ(result.out, "");
}

// The numbers probe different limits: 4294967296 is one past the largest 32-bit seed, and 61 is
// one past the longest step. 1e39 fits a double but not a float and 1e400 fits neither, yet both
// get the same --dt message. nan and inf are refused as words, not as values out of range. The
// names become parts of test names, which may hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sim, BadArguments,
    ::testing::Values(
        BadArgumentCase{"framesHuge", {"--frames", "99999999999999999999"}, "--frames must be a whole number from 1 to 10000000"},
        BadArgumentCase{"framesZero", {"--frames", "0"}, "--frames must be a whole number from 1 to 10000000"},
        BadArgumentCase{"framesNegative", {"--frames", "-3"}, "--frames must be a whole number from 1 to 10000000"},
        BadArgumentCase{"framesFraction", {"--frames", "2.5"}, "--frames must be a whole number from 1 to 10000000"},
        BadArgumentCase{"framesWord", {"--frames", "ten"}, "--frames: 'ten' is not a number"},
        BadArgumentCase{"dtOverflowsFloat", {"--dt", "1e39"}, "--dt must be a positive number of seconds"},
        BadArgumentCase{"dtOverflowsDouble", {"--dt", "1e400"}, "--dt must be a positive number of seconds"},
        BadArgumentCase{"dtZero", {"--dt", "0"}, "--dt must be a positive number of seconds"},
        BadArgumentCase{"dtNegative", {"--dt", "-0.02"}, "--dt must be a positive number of seconds"},
        BadArgumentCase{"dtLongerThanAMinute", {"--dt", "61"}, "--dt must be a positive number of seconds, at most 60"},
        BadArgumentCase{"dtNan", {"--dt", "nan"}, "--dt: 'nan' is not a number"},
        BadArgumentCase{"dtInfinity", {"--dt", "inf"}, "--dt: 'inf' is not a number"},
        BadArgumentCase{"seedTooLarge", {"--seed", "4294967296"}, "--seed must be a whole number from 0 to 4294967295"},
        BadArgumentCase{"prefsEmpty", {"--prefs", ""}, "--prefs needs a file name"},
        BadArgumentCase{"scriptEmpty", {"--script", ""}, "--script needs a file name"},
        BadArgumentCase{"dumpEmpty", {"--dump", ""}, "--dump needs a file name"},
        BadArgumentCase{"scriptIsAFolder", {"--script", "/tmp"}, "--script /tmp: is a folder, not a file"},
        BadArgumentCase{"dumpIntoNoFolder", {"--dump", "/nonexistent-furtif/d.json"},
                        "--dump /nonexistent-furtif/d.json: the folder '/nonexistent-furtif' does not exist"},
        BadArgumentCase{"dumpIsAFolder", {"--dump", "/tmp"}, "--dump /tmp: is a folder, not a file"},
        BadArgumentCase{"sceneIndexHuge", {"--scene", "99999999999999999999"}, "is not in the build list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimCommand, WithoutAKnownCommandTheProgramListsItsCommands) {
  // The first list is spelled out in full because the element type is deduced from it; the bare
  // braces after it add nothing to that.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"bogus"}, {"bogus", "--frames", "3"}}) {
    const auto result = runFurtif(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr("commands:\n  sim "));
    if (!args.empty()) {
      EXPECT_THAT(result.err, HasSubstr("furtif: unknown command 'bogus'"));
    }
  }
  const auto version = runFurtif({"--version"});
  EXPECT_EQ(version.status, 0);
  // MatchesRegex covers the whole output, so anything beside this one line fails.
  EXPECT_THAT(version.out, ::testing::MatchesRegex("furtif [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

// The engine's own lines (the bake, the ad service's set-up) reach the terminal only when asked.
TEST(SimCommand, EngineLinesAreEchoedOnlyWithVerbose) {
  test::TempFolder folder;
  // Neither --quiet nor --verbose is given, so the first run shows the default.
  const std::vector<std::string> args{"sim", "--scene", "Niveau1", "--frames", "2", "--prefs",
                                      (folder / "prefs.sqlite3").string()};
  const auto plain = runFurtif(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The mesh is baked, or loaded from the navigation cache.
  EXPECT_THAT(plain.err, ::testing::Not(HasSubstr("static colliders in")));
  EXPECT_THAT(plain.err, ::testing::Not(HasSubstr("ads: initialised")));
  std::vector<std::string> verbose = args;
  verbose.push_back("--verbose");
  const auto shown = runFurtif(verbose);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.err, HasSubstr("static colliders in"));
  EXPECT_THAT(shown.err, HasSubstr("ads: initialised"));
}

TEST(SimCommand, ASceneFileThatIsAFolderIsNamedAsOne) {
  test::TempFolder folder;
  // The folder has the name of a scene file, so the name alone cannot give it away.
  std::filesystem::create_directory(folder / "level.json");
  const auto result = runFurtif(simArgs(folder, (folder / "level.json").string(), "", ""));
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("level.json: is a folder, not a file"));
}

// A dump that cannot be written whole is a failure, never a short file and a success summary.
TEST(SimCommand, ADumpThatCannotBeWrittenFailsAndNamesWhy) {
  test::TempFolder folder;
  // On Linux /dev/full can be opened, and every write to it fails with ENOSPC, so the failure
  // comes at the writing and not at the opening.
  const auto result = runFurtif(simArgs(folder, "0", "", "/dev/full"));
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("cannot write the dump '/dev/full': No space left on device"));
  EXPECT_EQ(result.out, "");
}

// A disk that fills up during the write (here a file-size limit, so writes past 4 KB fail with
// EFBIG) leaves the old file as it was and nothing beside it.
TEST(OutputFile, AWriteThatDoesNotFitKeepsTheOldFile) {
  test::TempFolder folder;
  const auto file = test::writeFile(folder, "dump.json", "the old dump");
  // A file-size limit stays with the process, so it is set in a child and the other tests keep
  // theirs.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process; with it ignored, the write returns EFBIG, which can be
    // reported.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      // 100000 bytes against a limit of 4096, so they cannot all be written.
      writeOutputFile(file, std::string(100000, 'x'), "the dump");
      // Reached if nothing was thrown. The child leaves by _exit, so it never goes on with the
      // parent's checks or the remaining tests.
      _exit(2);
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      // find must return 0, so the message has to start with this text, not just hold it.
      _exit(message.find("cannot write the dump '" + file.string() + "': File too large") == 0 ? 0 : 3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child; there would then be no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no failure reported, 3: another message";
  EXPECT_EQ(test::readText(file.string()), "the old dump");
  std::vector<std::string> names;
  // A half-written file left under another name would show up in this list.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
  EXPECT_THAT(names, ::testing::ElementsAre("dump.json"));
}

TEST(SimCommand, ADumpReplacesTheOldFileWholeAndLeavesNothingBesideIt) {
  test::TempFolder folder;
  const auto dump = test::writeFile(folder, "dump.json", "old");
  ASSERT_EQ(runFurtif(simArgs(folder, "0", "", dump.string())).status, 0);
  EXPECT_TRUE(nlohmann::json::parse(test::readText(dump.string())).contains("objects"));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    // simArgs keeps the preferences in this folder too, so the test looks for leftovers by prefix
    // and does not expect dump.json alone.
    EXPECT_THAT(entry.path().filename().string(), ::testing::Not(::testing::StartsWith(".dump.json")));
  }
}

}  // namespace
}  // namespace furtif
