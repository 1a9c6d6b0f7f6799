// Frame time of the desktop front end on this machine's renderer (Mesa's llvmpipe under Xvfb):
// 100 (or 20) animated guards with their view cones rebuilt every frame, a full HUD.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/front/front_bench
//
// One iteration is one whole frame: the world's step (the cones rebuild their meshes in it),
// then everything the front end draws, and glFinish so the rasteriser's work is counted. The
// counters split it: step_ms, draw_ms (submitting), finish_ms (waiting for the rasteriser).
// HiddenPlayMemory runs `furtif play --hidden` on the first level for 300 and for 3,000 frames
// and compares their peak memory: a hidden window must not let the driver queue its frames.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "bench/ProgramRun.h"
#include "front/FrontEnd.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Graphics.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/UI.h"

namespace furtif {
namespace {

// A guard's view cone as the sight sensor makes it: a fan of 100 quads (4 vertices, 2
// triangles each) over 240 degrees from 0.2 to 20, in world coordinates, some of its edges
// pulled in as walls would, rebuilt every frame and drawn for that frame through Graphics.
class BenchCone : public Component {
 public:
  float phase = 0.0f;
  std::shared_ptr<Material> material;

 protected:
  void update() override {
    phase += world().time().delta();
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
    constexpr int quads = 100;
    constexpr float near = 0.2f;
    constexpr float half = 120.0f * std::numbers::pi_v<float> / 180.0f;
    const Vector3 origin = transform().position();
    const Vector3 forward = transform().forward();
    const float heading = std::atan2(forward.x, forward.z);
    vertices_.clear();
    indices_.clear();
    auto edge = [&](int i) {
      const float a = heading - half + 2.0f * half * static_cast<float>(i) / quads;
      // A quarter of the fan reaches 20; the rest stops at a wall 7 to 13 away.
      const float reach = (i / 25) % 4 == 1 ? 20.0f : 10.0f + 3.0f * std::sin(phase + static_cast<float>(i / 25));
      const Vector3 d{std::sin(a), 0.0f, std::cos(a)};
      return std::pair{origin + d * near, origin + d * reach};
    };
    for (int i = 0; i < quads; ++i) {
      const auto [nearA, farA] = edge(i);
      const auto [nearB, farB] = edge(i + 1);
      const auto base = static_cast<std::uint32_t>(vertices_.size());
      vertices_.insert(vertices_.end(), {nearA, farA, farB, nearB});
      indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
    mesh_->setVertices(vertices_);
    mesh_->setIndices(indices_);
    mesh_->recalculateNormals();
    world().service<Graphics>().drawMesh(mesh_, material, Vector3(0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  }

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<Vector3> vertices_;
  std::vector<std::uint32_t> indices_;
};
FURTIF_COMPONENT(BenchCone)

// Walks in a circle, so that poses, transforms and cones all change every frame.
class BenchWalker : public Component {
 public:
  float angle = 0.0f;
  float radius = 1.0f;

 protected:
  void update() override {
    angle += world().time().delta() * 0.8f;
    Vector3 p = transform().position();
    transform().setPosition({p.x + std::cos(angle) * radius * 0.02f, p.y, p.z + std::sin(angle) * radius * 0.02f});
    transform().setEulerAngles({0.0f, glm::degrees(angle), 0.0f});
    auto* animator = getComponent<Animator>();
    animator->setFloat("Speed", 2.0f + std::sin(angle) * 1.5f);
    animator->setBool("Attack", std::fmod(angle, 3.0f) < 0.3f);
  }
};
FURTIF_COMPONENT(BenchWalker)

std::shared_ptr<Material> material(std::string name, Color color) { return std::make_shared<Material>(std::move(name), color); }

void addMesh(GameObject& object, MeshShape shape, std::shared_ptr<Material> mat) {
  auto& renderer = object.addComponent<MeshRenderer>();
  renderer.shape = shape;
  renderer.setSharedMaterial(std::move(mat));
}

void buildLevel(World& world, int guards, bool cones) {
  auto& camera = world.createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setPosition({0, 40, 0});
  camera.transform().setEulerAngles({90, 90, 0});
  camera.addComponent<Camera>().orthographicSize = 32.0f;
  auto& sun = world.createObject("Sun");
  sun.transform().setEulerAngles({55, 30, 0});
  sun.addComponent<Light>();

  auto& floor = world.createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.transform().setLocalScale({120, 1, 120});
  addMesh(floor, MeshShape::Box, material("Floor", {0.55f, 0.57f, 0.52f, 1}));
  auto wall = material("Wall", {0.35f, 0.37f, 0.42f, 1});
  for (int i = 0; i < 40; ++i) {
    auto& w = world.createObject("Wall");
    w.transform().setPosition({-50.0f + 2.5f * i, 1.0f, (i % 2 ? 12.0f : -12.0f)});
    w.transform().setLocalScale({2.0f, 2.0f, 0.5f});
    addMesh(w, MeshShape::Box, wall);
  }

  auto guard = material("Guard", {0.8f, 0.2f, 0.2f, 1});
  auto skin = material("Skin", {0.9f, 0.75f, 0.6f, 1});
  const Color idle{0.0f, 0.8f, 0.2f, 0.3f};
  const Color attack{0.9f, 0.1f, 0.1f, 0.35f};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-45.0f, 45.0f);
  for (int i = 0; i < guards; ++i) {
    auto& root = world.createObject("Enemy");
    root.transform().setPosition({spread(random), 1.0f, spread(random) * 0.6f});
    auto& animator = root.addComponent<Animator>();
    animator.setInteger("WeaponType", i % 4 == 0 ? 0 : 3);
    animator.setBool("Dead", i % 10 == 0);
    auto& walker = root.addComponent<BenchWalker>();
    walker.angle = static_cast<float>(i);
    auto& body = world.createObject("Body", &root.transform());
    body.transform().setLocalScale({0.8f, 0.5f, 0.6f});
    addMesh(body, MeshShape::Capsule, guard);
    auto& head = world.createObject("Head", &root.transform());
    head.transform().setLocalPosition({0, 0.75f, 0.1f});
    head.transform().setLocalScale({0.45f, 0.45f, 0.45f});
    addMesh(head, MeshShape::Sphere, skin);
    if (!cones) continue;
    // The sensor sits on the guard's feet; its cone lies 0.1 above them.
    auto& sight = world.createObject("Sight", &root.transform());
    sight.transform().setLocalPosition({0, -0.9f, 0});
    auto& coneOf = sight.addComponent<BenchCone>();
    coneOf.phase = static_cast<float>(i);
    coneOf.material = material("Cone" + std::to_string(i), i % 3 == 0 ? attack : idle);
  }
}

void buildHud(World& world) {
  auto& canvas = world.createObject("HUD");
  canvas.addComponent<Canvas>();
  auto element = [&](const char* name, Vector2 position, Vector2 size) -> GameObject& {
    auto& object = world.createObject(name, &canvas.transform());
    auto& rect = object.addComponent<RectTransform>();
    rect.sizeDelta = size;
    rect.setAnchoredPosition(position);
    return object;
  };
  const char* weapons[] = {"couteau", "gun", "mitraillette", "ak47", "shotgun", "bazooka", "silencieux"};
  for (int i = 0; i < 7; ++i) {
    auto& frame = element("Slot", {-540.0f + 90.0f * i, 300.0f}, {80, 80});
    frame.addComponent<Image>().color = {0, 0, 0, 0.5f};
    auto& picture = element("Weapon", {-540.0f + 90.0f * i, 300.0f}, {70, 70});
    auto& image = picture.addComponent<Image>();
    image.sprite = findSprite(weapons[i]);
    image.preserveAspect = true;
  }
  element("Joystick", {-480, -200}, {200, 200}).addComponent<Image>().color = {1, 1, 1, 0.3f};
  element("Knob", {-480, -200}, {90, 90}).addComponent<Image>().color = {1, 1, 1, 0.6f};
  element("Attack", {500, -220}, {160, 160}).addComponent<Image>().color = {0.9f, 0.2f, 0.2f, 0.7f};
  element("Pause", {580, 300}, {60, 60}).addComponent<Image>().color = {1, 1, 1, 0.8f};
  for (int i = 0; i < 8; ++i) {
    auto& label = element("Label", {-200.0f + 50.0f * i, 200.0f - 30.0f * i}, {300, 40});
    auto& text = label.addComponent<Text>();
    text.text = i == 0 ? "SCORE : 0" : "NIVEAU " + std::to_string(i);
    text.fontSize = 24;
  }
}

void FrontEndFrame(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "furtif-front-bench";
  std::filesystem::create_directories(folder);
  Preferences prefs(folder / "prefs.sqlite3");
  World world({.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}});
  front::FrontEndOptions options;
  options.assets = FURTIF_ASSETS_DIR;
  options.window = {.title = "front bench", .width = 1280, .height = 720, .hidden = true, .vsync = false};
  options.sound = false;
  std::unique_ptr<front::FrontEnd> front;
  try {
    front = std::make_unique<front::FrontEnd>(world, options);
  } catch (const front::DisplayUnavailable& e) {
    state.SkipWithError((std::string("no display; run under xvfb-run: ") + e.what()).c_str());
    return;
  }
  buildLevel(world, static_cast<int>(state.range(0)), state.range(1) != 0);
  buildHud(world);
  Text* score = world.find("HUD/Label")->getComponent<Text>();
  int frame = 0;
  for (int i = 0; i < 5; ++i) {  // warm caches
    front->beginFrame();
    world.step(1.0f / 60.0f);
    front->endFrame();
  }
  front::FrameStats stats;
  double tStep = 0, tDraw = 0, tFinish = 0;
  for (auto _ : state) {
    if (++frame % 30 == 0) score->text = "SCORE : " + std::to_string(frame * 10);
    auto t0 = std::chrono::steady_clock::now();
    front->beginFrame();
    world.step(1.0f / 60.0f);
    auto t1 = std::chrono::steady_clock::now();
    stats = front->endFrame();
    auto t2 = std::chrono::steady_clock::now();
    glFinish();
    auto t3 = std::chrono::steady_clock::now();
    tStep += std::chrono::duration<double>(t1 - t0).count();
    tDraw += std::chrono::duration<double>(t2 - t1).count();
    tFinish += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["step_ms"] = tStep * 1000 / state.iterations();
  state.counters["draw_ms"] = tDraw * 1000 / state.iterations();
  state.counters["finish_ms"] = tFinish * 1000 / state.iterations();
  state.counters["meshes"] = stats.meshes;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}
BENCHMARK(FrontEndFrame)
    ->ArgNames({"guards", "cones"})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// Its guards' cones are meshes rebuilt and uploaded every frame; no frame cap (a fixed frame
// time would pace the frames at it).
long hiddenPlayPeakKb(int frames, const std::filesystem::path& prefs) {
  return bench::runToExit({FURTIF_BINARY, "play", "--scene", "Niveau1", "--frames", std::to_string(frames), "--hidden",
                           "--mute", "--max-fps", "0", "--size", "640x360", "--prefs",
                           prefs.string()})
      .peakKb;
}

void HiddenPlayMemory(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("furtif-front-memory-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  long after300 = 0;
  long after3000 = 0;
  for (auto _ : state) {
    try {
      after300 = hiddenPlayPeakKb(300, folder / "prefs.sqlite3");
      after3000 = hiddenPlayPeakKb(3000, folder / "prefs.sqlite3");
    } catch (const std::exception& e) {
      state.SkipWithError((std::string("furtif play did not run to its end: ") + e.what()).c_str());
      break;
    }
  }
  std::filesystem::remove_all(folder);
  if (after300 == 0) return;
  state.counters["peak_kb_300"] = static_cast<double>(after300);
  state.counters["peak_kb_3000"] = static_cast<double>(after3000);
  state.counters["growth"] = static_cast<double>(after3000) / static_cast<double>(after300);
}
BENCHMARK(HiddenPlayMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
