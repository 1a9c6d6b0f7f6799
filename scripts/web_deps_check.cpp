// Proves a dependency prefix of the browser build: `scripts/web_deps.sh --check` links this against
// every archive by full path, as the game links them, and runs it under node. Each library is
// called once; a missing archive is a link error, a broken one a FAIL line and a non-zero exit.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <btBulletDynamicsCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <Recast.h>
#include <sqlite3.h>
#include <zlib.h>
#include <double-conversion/double-conversion.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <CLI/CLI.hpp>
#include <fast_float/fast_float.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// All three parts must match exactly: where 2.26.5 is expected, 2.26.4 and 2.26.6 both fail.
// Callers pass the version the linked library reports, not the macros of its header.
bool sameVersion(const SDL_version& version, int major, int minor, int patch) {
  return version.major == major && version.minor == minor && version.patch == patch;
}

bool sdlStarts() {
  // With no subsystem flags, SDL starts without opening video or audio, so this needs no display
  // under node.
  if (SDL_Init(0) != 0) return false;
  SDL_version version;
  SDL_GetVersion(&version);
  SDL_Quit();
  return sameVersion(version, 2, 26, 5);
}

bool mixerLinks() { return sameVersion(*Mix_Linked_Version(), 2, 6, 2); }

bool ttfStartsFreetype() {
  // The version is compared first and short-circuits, so TTF_Init runs only on a match and
  // TTF_Quit below pairs with a successful start.
  if (!sameVersion(*TTF_Linked_Version(), 2, 20, 1) || TTF_Init() != 0) return false;
  TTF_Quit();
  return true;
}

bool freetypeStarts() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  FT_Done_FreeType(library);
  return major == 2 && minor == 12 && patch == 1;
}

bool sqliteRunsStrictTables() {
  // sqlite3_threadsafe() returns 0 only for a library compiled without its mutex code, so a
  // threaded build is refused, as is one that leaves out write-ahead logging.
  if (sqlite3_threadsafe() != 0 || sqlite3_compileoption_used("OMIT_WAL")) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return false;
  int defensive = 0;
  // The call writes the resulting state back into `defensive`, so the setting must have taken
  // effect, not merely been accepted.
  bool ok = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) == SQLITE_OK && defensive == 1;
  ok = ok && sqlite3_exec(db, "CREATE TABLE t(k TEXT PRIMARY KEY, v INTEGER NOT NULL) STRICT;"
                              "INSERT INTO t VALUES('a', 41);", nullptr, nullptr, nullptr) == SQLITE_OK;
  // A strict table refuses text in an INTEGER column.
  ok = ok && sqlite3_exec(db, "INSERT INTO t VALUES('b', 'x');", nullptr, nullptr, nullptr) == SQLITE_CONSTRAINT;
  // Stays null when an earlier step failed and the prepare is skipped; sqlite3_finalize accepts
  // null, so the clean-up below needs no branch.
  sqlite3_stmt* statement = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "SELECT v + 1 FROM t WHERE k = 'a'", -1, &statement, nullptr) == SQLITE_OK &&
       sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 42;
  // The statement goes before the connection: sqlite3_close refuses to close while a prepared
  // statement is outstanding.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ok && std::strcmp(sqlite3_libversion(), "3.40.1") == 0;
}

bool zlibChecksums() {
  const char digits[] = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits; the length 9 keeps the
  // terminating zero out of the sum.
  return crc32(0L, reinterpret_cast<const Bytef*>(digits), 9) == 0xCBF43926UL &&
         std::strcmp(zlibVersion(), "1.2.13") == 0;
}

// A ball dropped on the ground for two seconds comes to rest on it.
bool bulletDropsBall() {
  // Bullet's scalar can be compiled as float or double, and the size decides the layout of its
  // types; this check accepts float only.
  if (sizeof(btScalar) != sizeof(float)) return false;
  // The world keeps pointers to these four objects, so they are declared before it and destroyed
  // after it.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -10, 0));
  btStaticPlaneShape groundShape(btVector3(0, 1, 0), 0);
  // Mass 0 makes the body static, so gravity leaves the ground in place.
  btRigidBody ground(0, nullptr, &groundShape);
  btSphereShape ballShape(0.5f);
  btVector3 inertia(0, 0, 0);
  ballShape.calculateLocalInertia(1, inertia);
  btDefaultMotionState motion(btTransform(btQuaternion::getIdentity(), btVector3(0, 5, 0)));
  btRigidBody ball(btRigidBody::btRigidBodyConstructionInfo(1, &motion, &ballShape, inertia));
  world.addRigidBody(&ground);
  world.addRigidBody(&ball);
  // Each call advances exactly one fixed step of 1/60 s, so 120 calls make 2 s. The ball's centre
  // falls from 5 to 0.5, which takes about 0.95 s at gravity 10, leaving about a second to settle.
  for (int frame = 0; frame < 120; ++frame) world.stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
  // At rest the centre is one radius, 0.5, above the plane; the bounds reject a ball that fell
  // through or is still in the air.
  const float height = ball.getCenterOfMassPosition().getY();
  // The bodies are declared after the world and so destroyed before it; removing them first keeps
  // the world's destructor from reaching dead bodies.
  world.removeRigidBody(&ball);
  world.removeRigidBody(&ground);
  return height > 0.4f && height < 0.6f;
}

bool recastMakesHeightfield() {
  rcContext context(false);
  rcHeightfield* heightfield = rcAllocHeightfield();
  const float low[3] = {0, 0, 0};
  const float high[3] = {3, 2, 3};
  // Ten cells of 0.3 cover the 3 units between `low` and `high` on x and z.
  const bool ok = heightfield != nullptr && rcCreateHeightfield(&context, *heightfield, 10, 10, low, high, 0.3f, 0.2f);
  rcFreeHeightField(heightfield);
  return ok;
}

bool detourStartsCrowd() {
  dtNavMesh* mesh = dtAllocNavMesh();
  dtNavMeshParams params{};
  params.tileWidth = 10;
  params.tileHeight = 10;
  params.maxTiles = 1;
  params.maxPolys = 64;
  bool ok = mesh != nullptr && dtStatusSucceed(mesh->init(&params));
  dtCrowd* crowd = dtAllocCrowd();
  // The crowd is built on the mesh, so it starts only once the mesh has initialised, and it is
  // freed first below.
  ok = ok && crowd != nullptr && crowd->init(4, 0.5f, mesh);
  dtFreeCrowd(crowd);
  dtFreeNavMesh(mesh);
  return ok;
}

bool doubleConversionPrintsShortest() {
  char text[64];
  double_conversion::StringBuilder builder(text, sizeof text);
  const auto& converter = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  converter.ToShortest(0.1, &builder);
  builder.AddCharacter(' ');
  // The single-precision variant looks for the shortest digits that identify the float. ECMAScript
  // formatting uses an exponent only from 1e21, so 1e8 prints in full.
  converter.ToShortestSingle(1e8f, &builder);
  return std::string(builder.Finalize()) == "0.1 100000000";
}

bool exceptionsCross() {
  try {
    // Thrown as a derived type and caught by its base, so unwinding and type matching must both
    // work.
    throw std::runtime_error("thrown");
  } catch (const std::exception& error) {
    return std::string(error.what()) == "thrown";
  }
  return false;
}

bool headerLibrariesWork() {
  const auto json = nlohmann::json::parse(R"({"speed": 3.5})");
  double parsed = 0;
  const char half[] = "0.5";
  // The end pointer excludes the terminating zero. `parsed` starts at 0, so a failed parse cannot
  // pass for 0.5.
  fast_float::from_chars(half, half + 3, parsed);
  CLI::App app{"check"};
  int seed = 0;
  app.add_option("--seed", seed);
  std::vector<unsigned char> png;
  const unsigned char pixel[4] = {255, 0, 0, 255};
  // The writer takes a plain function pointer, so the lambda captures nothing and receives `png`
  // through `context`. The last 4 is the row stride: one pixel of four bytes.
  const int written = stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(context)->insert(
            static_cast<std::vector<unsigned char>*>(context)->end(), bytes, bytes + size);
      },
      &png, 1, 1, 4, pixel, 4);
  // The 3-4-5 triangle gives an exact length of 5. A PNG signature is 8 bytes, so a longer result
  // means data followed it.
  return json["speed"].get<double>() == 3.5 && parsed == 0.5 && glm::length(glm::vec3(3, 4, 0)) == 5.0f &&
         written != 0 && png.size() > 8;
}

}  // namespace

int main() {
  const std::vector<std::pair<const char*, std::function<bool()>>> checks = {
      {"SDL2", sdlStarts},
      {"SDL2_mixer", mixerLinks},
      {"SDL2_ttf", ttfStartsFreetype},
      {"freetype", freetypeStarts},
      {"sqlite3", sqliteRunsStrictTables},
      {"zlib", zlibChecksums},
      {"bullet", bulletDropsBall},
      {"recast", recastMakesHeightfield},
      {"detour", detourStartsCrowd},
      {"double-conversion", doubleConversionPrintsShortest},
      {"exceptions", exceptionsCross},
      {"header-only libraries", headerLibrariesWork},
  };
  int failed = 0;
  // A failed check does not stop the loop, so one run names every library that returns false.
  for (const auto& [name, check] : checks) {
    if (!check()) {
      std::printf("FAIL %s\n", name);
      ++failed;
    }
  }
  if (failed != 0) return 1;
  std::printf("OK (%zu checks)\n", checks.size());
  return 0;
}
