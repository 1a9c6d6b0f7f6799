#include "front/SceneRenderer.h"

#include <algorithm>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Light.h"

namespace furtif::front {

namespace {

const char* litVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out float vHeight;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vNormal = uNormalMatrix * aNormal;
  vHeight = world.y;
  gl_Position = uViewProjection * world;
}
)";

const char* litFragment = R"(#version 330 core
in vec3 vNormal;
in float vHeight;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uViewForward;
uniform float uAmbient;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  // Two-sided: whatever the winding, light the side that faces the camera.
  if (dot(n, uViewForward) > 0.0) n = -n;
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  // Walls darken a little toward their foot, as if the ground hid some sky.
  float foot = mix(0.8, 1.0, clamp(vHeight * 0.8 + 0.4, 0.0, 1.0));
  vec3 lit = uColor.rgb * (uAmbient + (1.0 - uAmbient) * diffuse * uLightColor) * (abs(n.y) > 0.5 ? 1.0 : foot);
  fragColor = vec4(lit, uColor.a);
}
)";

const char* shadowVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProjection;
uniform vec3 uCenter;
uniform vec2 uOuterHalf;
out vec2 vLocal;
void main() {
  vLocal = aCorner * uOuterHalf;
  gl_Position = uViewProjection * vec4(uCenter + vec3(vLocal.x, 0.0, vLocal.y), 1.0);
}
)";

const char* shadowFragment = R"(#version 330 core
in vec2 vLocal;
uniform vec2 uInnerHalf;
uniform float uSoftness;
uniform float uStrength;
out vec4 fragColor;
void main() {
  // Distance from the caster's footprint, a rounded rectangle, fading over uSoftness.
  vec2 outside = max(abs(vLocal) - uInnerHalf, vec2(0.0));
  float fade = 1.0 - smoothstep(0.0, 1.0, length(outside) / uSoftness);
  fragColor = vec4(0.0, 0.0, 0.0, uStrength * fade);
}
)";

constexpr float ambient = 0.38f;
constexpr float shadowSoftness = 0.45f;
constexpr float shadowLift = 0.015f;  // above the ground, to win the depth test
constexpr float largestShadowFootprint = 400.0f;  // square units; floors cast none

}  // namespace

SceneRenderer::SceneRenderer()
    : lit_("scene", litVertex, litFragment), shadow_("shadow", shadowVertex, shadowFragment) {
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  shadowQuad_ = makeVertexArray();
  shadowQuadVertices_ = makeBuffer();
  glBindVertexArray(shadowQuad_.id());
  glBindBuffer(GL_ARRAY_BUFFER, shadowQuadVertices_.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);
}

void SceneRenderer::sceneChanged() {
  meshes_.clear();
  poser_.clear();
}

SceneStats SceneRenderer::draw(World& world, int width, int height, float scaledDelta) {
  Screen screen = world.screen();
  screen.width = width;
  screen.height = height;
  view_ = viewOf(drawingCamera(world), screen);
  poser_.beginFrame(scaledDelta);
  collect(world);
  poser_.endFrame();
  meshes_.prune();

  glViewport(0, 0, width, height);
  glClearColor(view_.background.r, view_.background.g, view_.background.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);

  const Light light = sceneLight(world);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  drawItems(opaque_, light);

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawShadows(light);
  std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  // Each transparent object lays down its depth first, so only its nearest surface blends:
  // a glass box shows one layer of glass, not its top and bottom.
  for (const Item& item : transparent_) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    drawItems({&item, 1}, light);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    drawItems({&item, 1}, light);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  return {static_cast<int>(opaque_.size() + transparent_.size()), static_cast<int>(transparent_.size()),
          static_cast<int>(shadowCasters_.size())};
}

void SceneRenderer::collect(World& world) {
  collected_.clear();
  posed_.clear();
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      auto* renderer = dynamic_cast<MeshRenderer*>(component.get());
      if (!renderer || !renderer->alive() || !renderer->enabled()) continue;
      const GpuMesh* mesh = meshes_.meshFor(*renderer);
      if (!mesh) continue;
      const Color color = renderer->sharedMaterial() ? renderer->sharedMaterial()->color() : Color(1.0f);
      if (color.a <= 0.0f) continue;
      const bool transparent = color.a < 0.999f;
      const bool casts = renderer->castShadows && !transparent && renderer->shape != MeshShape::Plane;
      collected_.push_back({mesh, object->transform().localToWorld(), color, casts, 0.0f});
      if (const auto* animator = object->getComponentInParent<Animator>(); animator && animator->enabled()) {
        posed_.emplace_back(collected_.size() - 1, animator);
      }
    }
  }

  std::unordered_map<const Animator*, std::size_t> firstPart;
  std::vector<std::vector<std::size_t>> parts;
  for (auto [item, animator] : posed_) {
    auto [it, added] = firstPart.try_emplace(animator, parts.size());
    if (added) parts.emplace_back();
    parts[it->second].push_back(item);
  }
  std::vector<Item> weapons;
  for (const auto& [animator, group] : firstPart) {
    const glm::mat4& toWorld = animator->transform().localToWorld();
    const glm::mat4 toAnimator = glm::inverse(toWorld);
    Bounds model;
    for (std::size_t item : parts[group]) {
      model.add(transformBounds(collected_[item].mesh->bounds, toAnimator * collected_[item].model));
    }
    const glm::mat4 posed = toWorld * poser_.pose(*animator, model);
    for (std::size_t item : parts[group]) collected_[item].model = posed * toAnimator * collected_[item].model;
    if (auto weapon = poser_.weapon(*animator, model)) {
      weapons.push_back({&meshes_.shape(MeshShape::Box), posed * weapon->local, weapon->color, true, 0.0f});
    }
  }
  collected_.insert(collected_.end(), weapons.begin(), weapons.end());

  opaque_.clear();
  transparent_.clear();
  shadowCasters_.clear();
  for (Item& item : collected_) {
    const Bounds bounds = transformBounds(item.mesh->bounds, item.model);
    if (item.color.a < 0.999f) {
      item.depth = view_.depthOf(bounds.center());
      transparent_.push_back(item);
      continue;
    }
    opaque_.push_back(item);
    const Vector3 size = bounds.size();
    if (item.castShadow && size.y > 0.05f && size.x * size.z < largestShadowFootprint) shadowCasters_.push_back(bounds);
  }
}

SceneRenderer::Light SceneRenderer::sceneLight(World& world) const {
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    if (auto* light = object->getComponent<furtif::Light>(); light && light->enabled()) {
      Vector3 direction = light->transform().forward();
      if (glm::length(direction) < 1e-6f) direction = {0.0f, -1.0f, 0.0f};
      return {glm::normalize(direction), Vector3(light->color) * light->intensity,
              std::clamp(light->shadowStrength, 0.0f, 1.0f)};
    }
  }
  return {glm::normalize(Vector3(0.35f, -1.0f, 0.25f)), Vector3(1.0f), 0.6f};
}

void SceneRenderer::drawItems(std::span<const Item> items, const Light& light) {
  if (items.empty()) return;
  lit_.use();
  glUniformMatrix4fv(lit_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view_.viewProjection));
  glUniform3fv(lit_.uniform("uLightDirection"), 1, glm::value_ptr(light.direction));
  glUniform3fv(lit_.uniform("uLightColor"), 1, glm::value_ptr(light.color));
  glUniform3fv(lit_.uniform("uViewForward"), 1, glm::value_ptr(view_.forward));
  glUniform1f(lit_.uniform("uAmbient"), ambient);
  const GLint model = lit_.uniform("uModel");
  const GLint normalMatrix = lit_.uniform("uNormalMatrix");
  const GLint color = lit_.uniform("uColor");
  for (const Item& item : items) {
    glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
    const glm::mat3 normals = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, glm::value_ptr(normals));
    glUniform4fv(color, 1, glm::value_ptr(item.color));
    item.mesh->draw();
  }
}

void SceneRenderer::drawShadows(const Light& light) {
  if (shadowCasters_.empty() || light.shadowStrength <= 0.0f) return;
  shadow_.use();
  glUniformMatrix4fv(shadow_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view_.viewProjection));
  glUniform1f(shadow_.uniform("uSoftness"), shadowSoftness);
  glUniform1f(shadow_.uniform("uStrength"), light.shadowStrength * 0.7f);
  const GLint center = shadow_.uniform("uCenter");
  const GLint outer = shadow_.uniform("uOuterHalf");
  const GLint inner = shadow_.uniform("uInnerHalf");
  glBindVertexArray(shadowQuad_.id());
  // Slanted light pushes the shadow away from the light a little, more for tall casters.
  const Vector3 lean = light.direction.y < -0.05f ? light.direction / -light.direction.y : Vector3(0.0f);
  for (const Bounds& caster : shadowCasters_) {
    const Vector3 size = caster.size();
    const float reach = std::min(size.y, 2.0f) * 0.25f;
    // The ground is y = 0; a caster sunk into it still shadows its top, one on a ledge its ledge.
    const float ground = std::max(caster.min.y, 0.0f);
    if (ground > caster.max.y) continue;
    const Vector3 middle{caster.center().x + lean.x * reach, ground + shadowLift, caster.center().z + lean.z * reach};
    const glm::vec2 half{size.x * 0.5f, size.z * 0.5f};
    glUniform3fv(center, 1, glm::value_ptr(middle));
    glUniform2f(inner, half.x, half.y);
    glUniform2f(outer, half.x + shadowSoftness, half.y + shadowSoftness);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }
}

}  // namespace furtif::front
