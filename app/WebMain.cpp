// The browser's program: the game in the page's canvas, on the menu (scene 0) unless the page
// asks for another scene. The page passes its options as Module.arguments:
//
//   --scene INDEX|NAME   --seed N   --dt S (a fixed frame time, for tests)   --connectivity-url URL
//
// Files are those the site packs: /assets, /sounds, /fonts/DejaVuSans.ttf, /navmesh; the
// preferences store is /prefs/preferences.sqlite3. The frames run on the page's animation
// frames after main has returned (front/browser/FrameLoop.cpp). The page's test hook reads the
// live world through the two exported functions at the end of this file.
#include <emscripten.h>

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/navigation/NavMeshCache.h"
#include "engine/sim/ArgumentChecks.h"
#include "engine/sim/CliOptions.h"
#include "engine/sim/SimRunner.h"
#include "engine/sim/WorldDump.h"
#include "front/FrameLoop.h"
#include "front/PlaySession.h"
#include "platform/GameSettings.h"
#include "platform/ui/Sprite.h"

namespace {

constexpr const char* prefsFile = "/prefs/preferences.sqlite3";
constexpr const char* navMeshFolder = "/navmesh";

// The page's one session, while its frames run.
furtif::front::PlaySession* liveSession = nullptr;
bool firstFrameRun = false;
std::string lastDump;

// The connectivity check asks the site itself: ping.txt beside the page. Writes as much of the
// address as fits (NUL-terminated) and returns its whole length in bytes.
EM_JS(int, writePingAddress, (char* out, int capacity), {
  var url = new URL('ping.txt', document.baseURI).href;
  stringToUTF8(url, out, capacity);
  return lengthBytesUTF8(url);
});

std::string pageConnectivityUrl() {
  std::string url(256, '\0');
  int length = writePingAddress(url.data(), static_cast<int>(url.size()));
  if (length >= static_cast<int>(url.size())) {
    url.assign(static_cast<std::size_t>(length) + 1, '\0');
    length = writePingAddress(url.data(), static_cast<int>(url.size()));
  }
  url.resize(static_cast<std::size_t>(length));
  return url;
}

// The page hears that the game cannot start as of any end on an error: emscripten's abort,
// which hands the reason to the page's Module.onAbort.
int cannotStart(int status, const std::ostringstream& fault) {
  std::string reason = fault.str();
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  std::cerr << reason << std::endl;
  EM_ASM({ abort(UTF8ToString($0)); }, reason.c_str());
  return status;
}

bool runFrame(furtif::front::PlaySession& session) {
  const bool more = session.frame();
  if (!firstFrameRun) {
    firstFrameRun = true;
    std::cout << "furtif: ready" << std::endl;
  }
  return more;
}

}  // namespace

int main(int argc, char** argv) {
  namespace cli = furtif::cli;
  furtif::front::PlayOptions play;
  play.assets = FURTIF_SITE_ASSETS_DIR;
  play.prefs = prefsFile;
  // The page sizes the canvas; this is only its size before the first layout.
  play.width = 412;
  play.height = 915;
  std::string connectivityUrl;

  CLI::App app{"Furtif in a browser", "furtif"};
  app.add_option("--scene", play.scene, "Build-list index or scene name; default 0 (the menu)")
      ->type_name("INDEX|NAME");
  cli::addSeed(app, play.seed);
  cli::addFrameTime(app, furtif::parsePlayFrameTime, [&play](float dt) { play.frameTime = dt; },
                    "Fixed seconds per frame, above 0, at most 1/3 (default: real time)");
  app.add_option("--connectivity-url", connectivityUrl, "Address of the connectivity check (default: the site's ping.txt)")
      ->type_name("URL");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream fault;
    return app.exit(e, std::cout, fault) == 0 ? 0 : cannotStart(2, fault);
  }

  try {
    play.settings = furtif::loadGameSettings(play.assets / "settings.json",
                                             connectivityUrl.empty() ? pageConnectivityUrl() : connectivityUrl);
  } catch (const furtif::SettingsError& e) {
    std::ostringstream fault;
    fault << "furtif: " << e.what();
    return cannotStart(2, fault);
  }
  furtif::setSpriteFolder(play.assets / "sprites");
  furtif::navmesh_cache::setProcessFolder(navMeshFolder);

  std::shared_ptr<furtif::front::PlaySession> session;
  try {
    session = std::make_shared<furtif::front::PlaySession>(play, std::cerr);
  } catch (...) {
    std::ostringstream fault;
    const int status = furtif::reportFailure(fault);
    return cannotStart(status, fault);
  }
  liveSession = session.get();
  furtif::front::runFrameLoop([session] { return runFrame(*session); }, 0.0, [] { liveSession = nullptr; });
  return 0;
}

// The page's test hook.
extern "C" {

// The live world as `furtif sim --dump` writes it; "" while no session runs. Valid until the
// next call.
EMSCRIPTEN_KEEPALIVE const char* furtif_web_dump() {
  lastDump.clear();
  if (!liveSession) return lastDump.c_str();
  try {
    lastDump = furtif::dumpWorld(liveSession->world()).dump(2) + '\n';
  } catch (const std::exception& e) {
    std::cerr << "furtif: cannot dump the world: " << e.what() << '\n';
    lastDump.clear();
  }
  return lastDump.c_str();
}

// 1 once the first scene has run a frame.
EMSCRIPTEN_KEEPALIVE int furtif_web_ready() { return firstFrameRun ? 1 : 0; }

}  // extern "C"
