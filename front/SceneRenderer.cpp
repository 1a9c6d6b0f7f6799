/*
 * Draws one picture of the world: it gathers the active meshes, poses the animated ones and draws
 * opaque meshes, soft ground shadows and blended meshes, in that order. draw() runs the steps,
 * which hand over to each other through member lists emptied and refilled during the frame. Plain
 * opaque shapes go out as instances; custom, mirrored and transparent meshes become world-space
 * triangles on the CPU and are merged into a few draw calls, apart from flat transparent ones that
 * the ground layer accepts. The opaque pass must come first, since its depth hides what later
 * passes draw behind it.
 */
#include "front/SceneRenderer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Graphics.h"
#include "platform/Light.h"

namespace furtif::front {

namespace {

// The inputs must match the pointers drawInstanced sets: a mat4 takes four locations (2 to 5) and
// a mat3 three (7 to 9), one per column, which is why aColor sits at 6 and aTopColor at 10. The
// lengths of the model matrix's columns give the scale along each axis, which the bevel needs to
// turn local distances into world units.
const char* instancedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
layout(location = 7) in mat3 aNormalMatrix;
layout(location = 10) in vec4 aTopColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out float vHeight;
out vec4 vColor;
out vec3 vLocal;
out vec3 vScale;
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vNormal = aNormalMatrix * aNormal;
  vHeight = world.y;
  // Faces that look up (the tops of walls and crates) take the material's top colour.
  vColor = normalize(vNormal).y > 0.5 ? aTopColor : aColor;
  vLocal = aPosition;
  vScale = vec3(length(aModel[0].xyz), length(aModel[1].xyz), length(aModel[2].xyz));
  gl_Position = uViewProjection * world;
}
)";

const char* mergedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out float vHeight;
out vec4 vColor;
out vec3 vLocal;
out vec3 vScale;
void main() {
  vLocal = vec3(0.0);
  vScale = vec3(0.0);
  vNormal = aNormal;
  vHeight = aPosition.y;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Shared by three programs, of which only the bevelled one defines BEVEL. The foot factor of an
// upright face at height 0 is mix(0.8, 1.0, 0.4) = 0.88, and it reaches 1 at height 0.75. In the
// bevel, local coordinates run from -0.5 to 0.5, so on a box scaled 4 wide the point at local x =
// 0.25 lies (0.5 - 0.25) * 4 = 1 unit from its side.
const char* litFragment = R"(
in vec3 vNormal;
in float vHeight;
in vec4 vColor;
in vec3 vLocal;
in vec3 vScale;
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
  float foot = abs(n.y) > 0.5 ? 1.0 : mix(0.8, 1.0, clamp(vHeight * 0.8 + 0.4, 0.0, 1.0));
  vec3 lit = vColor.rgb * (uAmbient + (1.0 - uAmbient) * diffuse * uLightColor) * foot;
  // A box's top catches light along its rim, so walls and crates read as raised from above.
#ifdef BEVEL
  if (n.y > 0.5) {
    float edge = min((0.5 - abs(vLocal.x)) * vScale.x, (0.5 - abs(vLocal.z)) * vScale.z);
    // Measured in screen pixels, so every zoom shows a one-pixel line and a rim a few wide.
    float pixel = max(fwidth(edge), 1e-4);
    float rim = 1.0 - smoothstep(1.5 * pixel, 4.5 * pixel, edge);
    float line = 1.0 - smoothstep(0.5 * pixel, 1.5 * pixel, edge);
    lit = mix(lit, lit * 1.3 + 0.05, rim);
    lit = mix(lit, lit * 0.45, line);
  }
#endif
  fragColor = vec4(lit, vColor.a);
}
)";

const char* shadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 aCenter;
layout(location = 2) in vec2 aInnerHalf;
uniform mat4 uViewProjection;
uniform float uSoftness;
out vec2 vLocal;
out vec2 vInnerHalf;
void main() {
  vLocal = aCorner * (aInnerHalf + vec2(uSoftness));
  vInnerHalf = aInnerHalf;
  gl_Position = uViewProjection * vec4(aCenter + vec3(vLocal.x, 0.0, vLocal.y), 1.0);
}
)";

// For an inner half size of 2 by 0.5 the corner radius is 0.5. At (2, 0) outside is (0.5, 0), so
// distance is 0 and the shadow has full strength. At (2.45, 0) distance is 0.45, equal to the
// softness, so the fade reaches 0 just at the edge of the quad.
const char* shadowFragment = R"(
in vec2 vLocal;
in vec2 vInnerHalf;
uniform float uSoftness;
uniform float uStrength;
out vec4 fragColor;
void main() {
  // Distance from the caster's footprint taken as a rounded rectangle whose corners are as
  // round as its short side allows: a disc under a character, a long pill under a wall.
  float corner = min(vInnerHalf.x, vInnerHalf.y);
  vec2 outside = max(abs(vLocal) - (vInnerHalf - vec2(corner)), vec2(0.0));
  float distance = max(length(outside) - corner, 0.0);
  float fade = 1.0 - smoothstep(0.0, 1.0, distance / uSoftness);
  fragColor = vec4(0.0, 0.0, 0.0, uStrength * fade);
}
)";

// A negative scale turns a shape inside out: it is drawn without culling.
bool mirrored(const glm::mat4& model) { return glm::determinant(glm::mat3(model)) < 0.0f; }

// The lit fragment shader with box tops' rims (the define goes right after the version line).
std::string bevelledFragment() { return std::string("\n#define BEVEL 1") + litFragment; }

// The instance group of boxes that are not floors (after the seven shapes).
constexpr std::size_t bevelledBoxes = 7;

// Share of a colour that shows without direct light. Both the shader, through uAmbient, and
// litFlat use it, so meshes in the ground layer match the shaded ones.
constexpr float ambient = 0.38f;
// A material's colour for the faces of a box that look up (wall tops), when it has one.
constexpr std::string_view topColorProperty = "_TopColor";
constexpr float shadowSoftness = 0.45f;
constexpr float shadowLift = 0.015f;              // above the ground, to win the depth test
// Also tells floors from bevelled boxes in drawInstanced. A box 20 by 20 reaches the limit and
// counts as a floor; one 19 by 20, at 380, does not.
constexpr float largestShadowFootprint = 400.0f;  // square units; floors cast none
constexpr int floatsPerInstance = 16 + 4 + 9 + 4; // model, colour, normal matrix, top colour
constexpr int floatsPerMergedVertex = 3 + 3 + 4;

}  // namespace

// ---- Merged world-space triangles -----------------------------------------------------------

void SceneRenderer::MergedBatch::init() {
  // The vertex array remembers the attribute layout, the vertex buffer behind it and the index
  // buffer, so this runs once and upload() only replaces the buffers' contents. It needs a current
  // GL context.
  vao = makeVertexArray();
  vertices = makeBuffer();
  indices = makeBuffer();
  glBindVertexArray(vao.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices.id());
  const GLsizei stride = floatsPerMergedVertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
  glBindVertexArray(0);
}

// Appends one mesh, moved to world space, to the CPU arrays; nothing reaches GL until upload().
// Indices are shifted by the vertices already there: after a mesh of 24 vertices start is 240,
// base is 24, and index 5 becomes 29. The mesh must have a normal for each vertex, since both are
// read with the same i.
void SceneRenderer::MergedBatch::add(const DrawableMesh& drawable, const glm::mat4& model, Color color) {
  const Mesh& mesh = drawable.mesh;
  const glm::mat3 normals = glm::inverseTranspose(glm::mat3(model));
  const std::size_t start = vertexData.size();
  const auto base = static_cast<std::uint32_t>(start / floatsPerMergedVertex);
  vertexData.resize(start + mesh.vertices.size() * floatsPerMergedVertex);
  float* out = vertexData.data() + start;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i, out += floatsPerMergedVertex) {
    const Vector3 p = Vector3(model * glm::vec4(mesh.vertices[i], 1.0f));
    const Vector3 n = normals * mesh.normals[i];
    out[0] = p.x; out[1] = p.y; out[2] = p.z;
    out[3] = n.x; out[4] = n.y; out[5] = n.z;
    out[6] = color.r; out[7] = color.g; out[8] = color.b; out[9] = color.a;
  }
  const std::size_t firstIndex = indexData.size();
  indexData.resize(firstIndex + mesh.indices.size());
  for (std::size_t i = 0; i < mesh.indices.size(); ++i) indexData[firstIndex + i] = base + mesh.indices[i];
}

// The vertex array is bound before the indices are sent because GL_ELEMENT_ARRAY_BUFFER refers to
// the index buffer of the bound array; without that, the indices could overwrite those of another
// mesh.
void SceneRenderer::MergedBatch::upload() const {
  glBindBuffer(GL_ARRAY_BUFFER, vertices.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexData.size() * sizeof(float)), vertexData.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(vao.id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexData.size() * sizeof(std::uint32_t)),
               indexData.data(), GL_STREAM_DRAW);
}

void SceneRenderer::MergedBatch::draw() const {
  glBindVertexArray(vao.id());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexData.size()), GL_UNSIGNED_INT, nullptr);
}

// ---- Set-up ---------------------------------------------------------------------------------

SceneRenderer::SceneRenderer()
    : instanced_("scene", instancedVertex, litFragment),
      bevelled_("bevelled boxes", instancedVertex, bevelledFragment().c_str()),
      merged_("merged scene", mergedVertex, litFragment),
      shadow_("shadow", shadowVertex, shadowFragment) {
  instances_ = makeBuffer();
  opaqueMerged_.init();
  transparentMerged_.init();
  transparentShapes_.init();
  // Keeps CPU copies of the plain shapes, with normals and bounds, because mirrored and
  // transparent ones are merged from their vertices instead of being drawn as instances.
  for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Plane}) {
    DrawableMesh& drawable = shapeDrawables_[static_cast<std::size_t>(shape)];
    drawable.mesh = withNormals(buildShapeMesh(shape));
    drawable.bounds = boundsOf(drawable.mesh);
  }
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  shadowQuad_ = makeVertexArray();
  shadowQuadVertices_ = makeBuffer();
  shadowInstances_ = makeBuffer();
  glBindVertexArray(shadowQuad_.id());
  glBindBuffer(GL_ARRAY_BUFFER, shadowQuadVertices_.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, shadowInstances_.id());
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
}

// Null for a custom mesh, a shape value outside the table or a shape without indices. collect()
// skips renderers that get null here, so later steps look shapes up without checking again.
const GpuMesh* SceneRenderer::shapeMesh(MeshShape shape) const {
  const auto index = static_cast<std::size_t>(shape);
  if (shape == MeshShape::Custom || index >= 7) return nullptr;
  const GpuMesh& mesh = meshes_.shape(shape);
  return mesh.indexCount > 0 ? &mesh : nullptr;
}

Bounds SceneRenderer::worldBounds(const Item& item) const {
  const Bounds& local = item.custom ? item.custom->bounds : meshes_.shape(item.shape).bounds;
  return transformBounds(local, item.model);
}

// ---- The frame --------------------------------------------------------------------------------

SceneStats SceneRenderer::draw(World& world, int width, int height, float scaledDelta) {
  Screen screen = world.screen();
  screen.width = width;
  screen.height = height;
  view_ = viewOf(drawingCamera(world), screen);
  poser_.beginFrame(scaledDelta);
  collect(world);
  poser_.endFrame();
  meshes_.prune();

  GLint boundTarget = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &boundTarget);
  glViewport(0, 0, width, height);
  glClearColor(view_.background.r, view_.background.g, view_.background.b, 1.0f);
  clearDepthToFar();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Equal depth has to pass: the second pass over transparent shapes in drawTransparent redraws
  // exactly the depth that the first one laid down.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);

  const Light light = sceneLight(world);
  SceneStats stats;
  // Shadows test against the opaque depth and darken the colours already there; transparent meshes
  // then blend over both.
  stats.drawCalls += drawOpaque(light);
  stats.drawCalls += drawShadows(light);
  stats.drawCalls += drawTransparent(static_cast<GLuint>(boundTarget), width, height, light);
  // glClear obeys the depth mask. Left off by the blended passes, it would keep the next frame's
  // depth clear from working.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  stats.drawn = static_cast<int>(opaque_.size() + transparent_.size());
  stats.transparent = static_cast<int>(transparent_.size());
  stats.shadows = static_cast<int>(shadowCasters_.size());
  stats_ = stats;
  return stats;
}

int SceneRenderer::drawOpaque(const Light& light) {
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Near first, so the depth test spares the far fragments their shading.
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
  int calls = drawInstanced(opaque_, light);
  // Takes what drawInstanced passed over: custom meshes, and mirrored shapes, whose reversed
  // winding would make culling remove the side that faces the camera. This path carries one colour
  // per item, so top colours and bevels do not apply to it.
  opaqueMerged_.clear();
  for (const Item& item : opaque_) {
    if (item.custom) opaqueMerged_.add(*item.custom, item.model, item.color);
    else if (mirrored(item.model)) opaqueMerged_.add(shapeDrawable(item.shape), item.model, item.color);
  }
  if (!opaqueMerged_.indexData.empty()) {
    useLit(merged_, light);
    opaqueMerged_.upload();
    opaqueMerged_.draw();
    ++calls;
  }
  return calls;
}

int SceneRenderer::drawTransparent(GLuint target, int width, int height, const Light& light) {
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Far first, so that each mesh blends over the ones behind it. The order holds only within a
  // batch; the batches themselves go out as ground, other meshes, then closed shapes.
  std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  transparentMerged_.clear();
  transparentShapes_.clear();
  ground_.clear(view_, height);
  for (const Item& item : transparent_) {
    // Plain shapes are merged for the two-pass draw below. Custom meshes try the ground layer when
    // looksDown() holds, and fall back to the merged batch when ground_.add refuses them. The
    // ground layer gets a colour that is already lit, the merged batch the raw colour, which its
    // shader lights.
    if (!item.custom) {
      transparentShapes_.add(shapeDrawable(item.shape), item.model, item.color);
    } else if (!looksDown() ||
               !ground_.add(item.custom->mesh.vertices, item.custom->mesh.indices, item.model, litFlat(item.color, light))) {
      transparentMerged_.add(*item.custom, item.model, item.color);
    }
  }
  for (const GroundDraw& draw : groundDraws_) {
    if (ground_.add(draw.mesh->vertices, draw.mesh->indices, draw.model, litFlat(draw.color, light))) {
      continue;
    }
    // Not flat with the rest, or bad indices (which the drawable copy refuses).
    if (const DrawableMesh* drawable = meshes_.frameMeshFor(draw.mesh)) transparentMerged_.add(*drawable, draw.model, draw.color);
  }
  int calls = drawGround(target, width, height, light);
  // Other meshes that components build blend as they come.
  if (!transparentMerged_.indexData.empty()) {
    useLit(merged_, light);
    transparentMerged_.upload();
    transparentMerged_.draw();
    ++calls;
  }
  // Closed shapes lay their depth down first so that only their nearest face blends.
  if (!transparentShapes_.indexData.empty()) {
    useLit(merged_, light);
    transparentShapes_.upload();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    transparentShapes_.draw();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    transparentShapes_.draw();
    calls += 2;
  }
  return calls;
}

// Depth writes are turned off again after the ground is drawn because the batches that follow rely
// on it. The 2 returned is the ground's share of the draw-call count.
int SceneRenderer::drawGround(GLuint target, int width, int height, const Light& /*light*/) {
  if (ground_.empty()) return 0;
  ground_.draw(target, view_, width, height);
  glDepthMask(GL_FALSE);
  return 2;
}

// The fragment shader's lighting for a face that looks straight up, worked out once per mesh:
// dot(up, -direction) is -direction.y and the foot factor is 1. White light from straight above
// gives 0.38 + 0.62 = 1, the plain colour; with direction.y at -0.5 it gives 0.38 + 0.31 = 0.69.
// Alpha is left as it is.
Color SceneRenderer::litFlat(Color color, const Light& light) {
  const float diffuse = std::max(-light.direction.y, 0.0f);
  const Vector3 lit = Vector3(color) * (Vector3(ambient) + (1.0f - ambient) * diffuse * light.color);
  return {lit.x, lit.y, lit.z, color.a};
}

// Works in three stages: gather items from renderers and frame draws, pose the animated models,
// then split the result into opaque, transparent and shadow casters. Bounds and depth for the
// split are taken last because posing moves items.
void SceneRenderer::collect(World& world) {
  collected_.clear();
  posed_.clear();
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      auto* renderer = dynamic_cast<MeshRenderer*>(component.get());
      if (!renderer || !renderer->alive() || !renderer->enabled()) continue;
      const DrawableMesh* custom = nullptr;
      if (renderer->shape == MeshShape::Custom) {
        custom = meshes_.customFor(*renderer);
        if (!custom) continue;
      } else if (!shapeMesh(renderer->shape)) {
        continue;
      }
      const Material* material = renderer->sharedMaterial().get();
      const Color color = material ? material->color() : Color(1.0f);
      if (color.a <= 0.0f) continue;
      const bool transparent = color.a < 0.999f;
      const bool casts = renderer->castShadows && !transparent && renderer->shape != MeshShape::Plane;
      // A negative alpha marks an item without a top colour; drawInstanced then uses the item's
      // own colour.
      const Color top = material && material->hasProperty(topColorProperty) ? material->getColor(topColorProperty) : Color(-1.0f);
      collected_.push_back({renderer->shape, custom, object->transform().localToWorld(), color, casts, 0.0f, top});
      if (const auto* animator = object->getComponentInParent<Animator>(); animator && animator->enabled()) {
        // Remembers the position in the list, not a pointer: collected_ still grows and may move
        // its items.
        posed_.emplace_back(collected_.size() - 1, animator);
      }
    }
  }

  collectFrameDraws(world);

  // Each model is posed as a whole, in its animator object's space.
  std::unordered_map<const Animator*, std::vector<std::size_t>> models;
  std::vector<const Animator*> order;  // first-seen order keeps the frame deterministic
  for (auto [item, animator] : posed_) {
    auto [it, added] = models.try_emplace(animator);
    if (added) order.push_back(animator);
    it->second.push_back(item);
  }
  for (const Animator* animator : order) {
    const std::vector<std::size_t>& parts = models[animator];
    const glm::mat4& toWorld = animator->transform().localToWorld();
    const glm::mat4 toAnimator = glm::inverse(toWorld);
    // The model is measured in the animator's own space, so where it stands and which way it faces
    // in the world do not change the box handed to the poser.
    Bounds model;
    for (std::size_t item : parts) {
      Item local = collected_[item];
      local.model = toAnimator * local.model;
      model.add(worldBounds(local));
    }
    // Each part goes into animator space, takes the pose and comes back out. With an identity pose
    // this is toWorld * inverse(toWorld) * model, which leaves the part where it was.
    const glm::mat4 posed = toWorld * poser_.pose(*animator, model);
    for (std::size_t item : parts) collected_[item].model = posed * toAnimator * collected_[item].model;
    if (auto weapon = poser_.weapon(*animator, model)) {
      collected_.push_back({MeshShape::Box, nullptr, posed * weapon->local, weapon->color, true, 0.0f});
    }
  }

  opaque_.clear();
  transparent_.clear();
  shadowCasters_.clear();
  for (Item& item : collected_) {
    const Bounds bounds = worldBounds(item);
    item.depth = view_.depthOf(bounds.center());
    if (item.color.a < 0.999f) {
      transparent_.push_back(item);
      continue;
    }
    opaque_.push_back(item);
    const Vector3 size = bounds.size();
    if (item.castShadow && size.y > 0.05f && size.x * size.z < largestShadowFootprint) shadowCasters_.push_back(bounds);
  }
}

// Meshes drawn for this frame only (view cones) join the renderers' items; they cast no shadow.
void SceneRenderer::collectFrameDraws(World& world) {
  groundDraws_.clear();
  const auto* graphics = world.findService<Graphics>();
  if (!graphics) return;
  for (const MeshDraw& draw : graphics->frameDraws()) {
    const Color color = draw.material->color();
    if (color.a <= 0.0f) continue;
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), draw.position) * glm::mat4_cast(draw.rotation);
    // Flat transparent meshes go straight to the ground layer, without a drawable copy.
    if (color.a < 0.999f && looksDown()) {
      groundDraws_.push_back({draw.mesh, model, color});
      continue;
    }
    const DrawableMesh* drawable = meshes_.frameMeshFor(draw.mesh);
    if (!drawable) continue;
    collected_.push_back({MeshShape::Custom, drawable, model, color, false, 0.0f});
  }
}

// The first active object with an enabled light decides, and further lights are ignored. Without
// one, a white light slanting down from above is used, with shadows at 0.6.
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

// Makes the program current and sets its uniforms. Uniform values belong to one program, so this
// has to run for each program that draws, and again once the view or the light changes.
void SceneRenderer::useLit(const GlProgram& program, const Light& light) const {
  program.use();
  glUniformMatrix4fv(program.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view_.viewProjection));
  glUniform3fv(program.uniform("uLightDirection"), 1, glm::value_ptr(light.direction));
  glUniform3fv(program.uniform("uLightColor"), 1, glm::value_ptr(light.color));
  glUniform3fv(program.uniform("uViewForward"), 1, glm::value_ptr(view_.forward));
  glUniform1f(program.uniform("uAmbient"), ambient);
}

// Uploads the instances of all groups at once, then issues one draw call per group that has any.
// Grouping keeps the incoming order, so near-first survives within a group but not between groups.
int SceneRenderer::drawInstanced(std::span<const Item> items, const Light& light) {
  // One run of instances per shape, in the buffer one after the other; boxes that are not
  // floors last, with their bevel.
  std::array<std::vector<const Item*>, 8> byShape;
  for (const Item& item : items) {
    if (item.custom || mirrored(item.model)) continue;
    std::size_t group = static_cast<std::size_t>(item.shape);
    if (item.shape == MeshShape::Box) {
      const Vector3 size = worldBounds(item).size();
      if (size.x * size.z < largestShadowFootprint) group = bevelledBoxes;
    }
    byShape[group].push_back(&item);
  }
  instanceData_.clear();
  for (const auto& group : byShape) {
    for (const Item* item : group) {
      const float* model = glm::value_ptr(item->model);
      instanceData_.insert(instanceData_.end(), model, model + 16);
      instanceData_.insert(instanceData_.end(), {item->color.r, item->color.g, item->color.b, item->color.a});
      const glm::mat3 normals = glm::inverseTranspose(glm::mat3(item->model));
      const float* n = glm::value_ptr(normals);
      instanceData_.insert(instanceData_.end(), n, n + 9);
      const Color top = item->topColor.a < 0.0f ? item->color : item->topColor;
      instanceData_.insert(instanceData_.end(), {top.r, top.g, top.b, top.a});
    }
  }
  if (instanceData_.empty()) return 0;
  useLit(instanced_, light);
  glBindBuffer(GL_ARRAY_BUFFER, instances_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
               GL_STREAM_DRAW);
  int calls = 0;
  // Counts the instances of the groups already drawn. The attribute pointers are moved there
  // because the draw call itself starts at instance 0: with 10 instances before it, a group's
  // colours start at byte (10 * 33 + 16) * 4 = 1384.
  std::size_t first = 0;
  const GLsizei stride = floatsPerInstance * sizeof(float);
  for (std::size_t shape = 0; shape < byShape.size(); ++shape) {
    const auto count = byShape[shape].size();
    if (count == 0) continue;
    const MeshShape drawn = shape == bevelledBoxes ? MeshShape::Box : static_cast<MeshShape>(shape);
    const GpuMesh& mesh = meshes_.shape(drawn);
    // Binding another vertex array leaves GL_ARRAY_BUFFER alone, so the pointers below still refer
    // to instances_. They are stored in the mesh's array and must be set again for each draw,
    // since first depends on the frame's groups.
    glBindVertexArray(mesh.vao.id());
    const auto offset = [&](int floats) {
      return reinterpret_cast<void*>((first * floatsPerInstance + static_cast<std::size_t>(floats)) * sizeof(float));
    };
    for (int column = 0; column < 4; ++column) {
      glEnableVertexAttribArray(2 + column);
      glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride, offset(4 * column));
      glVertexAttribDivisor(2 + column, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, offset(16));
    glVertexAttribDivisor(6, 1);
    for (int column = 0; column < 3; ++column) {
      glEnableVertexAttribArray(7 + column);
      glVertexAttribPointer(7 + column, 3, GL_FLOAT, GL_FALSE, stride, offset(20 + 3 * column));
      glVertexAttribDivisor(7 + column, 1);
    }
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, offset(29));
    glVertexAttribDivisor(10, 1);
    // The bevelled group is the last one, so switching programs here affects no other group.
    if (shape == bevelledBoxes) useLit(bevelled_, light);
    // Closed shapes hide their back faces. The camera's frame is a mirror of the world's (x
    // right, y up, looking along +z), so outward faces reach the screen clockwise.
    if (drawn == MeshShape::Plane) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    first += count;
    ++calls;
  }
  // The merged batches drawn later mix windings and need culling off.
  glDisable(GL_CULL_FACE);
  return calls;
}

// Each caster's bounding box becomes one flat quad; the mesh itself is not projected. Light that
// is nearly level or comes from below gives no lean, which also avoids dividing by almost nothing.
int SceneRenderer::drawShadows(const Light& light) {
  if (shadowCasters_.empty() || light.shadowStrength <= 0.0f) return 0;
  // Slanted light pushes the shadow away from the light a little, more for tall casters.
  const Vector3 lean = light.direction.y < -0.05f ? light.direction / -light.direction.y : Vector3(0.0f);
  std::vector<float> data;
  data.reserve(shadowCasters_.size() * 5);
  for (const Bounds& caster : shadowCasters_) {
    // The ground is y = 0; a caster sunk into it still shadows its top, one on a ledge its ledge.
    const float ground = std::max(caster.min.y, 0.0f);
    if (ground > caster.max.y) continue;
    const Vector3 size = caster.size();
    // Height counts only up to 2 units. With light along (0.35, -1, 0.25) lean is that same
    // vector, so a caster 3 high has a reach of 2 * 0.25 = 0.5 and its shadow moves 0.175 in x and
    // 0.125 in z.
    const float reach = std::min(size.y, 2.0f) * 0.25f;
    data.insert(data.end(), {caster.center().x + lean.x * reach, ground + shadowLift, caster.center().z + lean.z * reach,
                             size.x * 0.5f, size.z * 0.5f});
  }
  if (data.empty()) return 0;
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  shadow_.use();
  glUniformMatrix4fv(shadow_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view_.viewProjection));
  glUniform1f(shadow_.uniform("uSoftness"), shadowSoftness);
  glUniform1f(shadow_.uniform("uStrength"), light.shadowStrength * 0.7f);
  glBindBuffer(GL_ARRAY_BUFFER, shadowInstances_.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
  glBindVertexArray(shadowQuad_.id());
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(data.size() / 5));
  return 1;
}

}  // namespace furtif::front
