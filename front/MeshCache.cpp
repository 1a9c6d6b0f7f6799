/*
 * Uploads the built-in shapes to the GPU once and keeps CPU copies of other meshes, with normals
 * and bounds. customFor and frameMeshFor find an entry by address, mark it seen and let refresh
 * rebuild it if stale; prune then drops what went unseen. The constructor makes GL calls, so a
 * context must be current.
 */
#include "front/MeshCache.h"

#include <vector>

namespace furtif::front {

void GpuMesh::upload(const Mesh& source) {
  const Mesh mesh = withNormals(source);
  bounds = boundsOf(mesh);
  vao = makeVertexArray();
  vertices = makeBuffer();
  indices = makeBuffer();
  // The vertex array records the attribute layout and the index buffer binding, so it stays bound
  // until both are set.
  glBindVertexArray(vao.id());
  std::vector<float> interleaved;
  interleaved.reserve(mesh.vertices.size() * 6);
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3 p = mesh.vertices[i];
    const Vector3 n = mesh.normals[i];
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertices.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // Each vertex takes six floats, 24 bytes, and its normal starts at byte 12.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  indexCount = static_cast<GLsizei>(mesh.indices.size());
  glBindVertexArray(0);
}

MeshCache::MeshCache() {
  for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Plane}) {
    shapes_[static_cast<std::size_t>(shape)].upload(buildShapeMesh(shape));
  }
}

const DrawableMesh* MeshCache::customFor(const MeshRenderer& renderer) {
  const Mesh& mesh = renderer.mesh();
  auto [it, added] = custom_.try_emplace(&renderer);
  Custom& entry = it->second;
  if (!added && !entry.owner) entry = Custom{};  // a new renderer at a recycled address
  entry.owner = refTo(&renderer);
  entry.seen = true;
  refresh(mesh, entry.version, entry.vertexCount, entry.drawable);
  // The pointer holds until prune or clear erases the entry, as an unordered_map does not move its
  // elements when it grows.
  return entry.drawable.mesh.indices.empty() ? nullptr : &entry.drawable;
}

const DrawableMesh* MeshCache::frameMeshFor(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh) return nullptr;
  auto [it, added] = frame_.try_emplace(mesh.get());
  FrameMesh& entry = it->second;
  // An expired owner locks to null and so differs from the mesh. The reset also restores the
  // starting version and count, which forces a rebuild.
  if (!added && entry.owner.lock() != mesh) entry = FrameMesh{};  // a new mesh at a recycled address
  entry.owner = mesh;
  entry.seen = true;
  refresh(*mesh, entry.version, entry.vertexCount, entry.drawable);
  return entry.drawable.mesh.indices.empty() ? nullptr : &entry.drawable;
}

// Vertices moved in place with the same count are noticed only if the version changes too.
void MeshCache::refresh(const Mesh& mesh, std::uint64_t& version, std::size_t& vertexCount, DrawableMesh& drawable) {
  // The vertex count catches a mesh refilled without a version bump.
  if (version == mesh.version && vertexCount == mesh.vertices.size()) return;
  drawable.mesh = withNormals(mesh);
  drawable.bounds = boundsOf(drawable.mesh);
  version = mesh.version;
  vertexCount = mesh.vertices.size();
  ++rebuilds_;
}

void MeshCache::prune() {
  // Unused entries go before the flags are cleared, so one used since the last prune survives this
  // call and goes at the next if it is not used again.
  std::erase_if(custom_, [](const auto& item) { return !item.second.seen || !item.second.owner; });
  for (auto& [key, entry] : custom_) entry.seen = false;
  std::erase_if(frame_, [](const auto& item) { return !item.second.seen || item.second.owner.expired(); });
  for (auto& [key, entry] : frame_) entry.seen = false;
}

}  // namespace furtif::front
