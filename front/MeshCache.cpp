#include "front/MeshCache.h"

#include <vector>

namespace furtif::front {

void GpuMesh::upload(const Mesh& source) {
  const Mesh mesh = withNormals(source);
  bounds = boundsOf(mesh);
  if (!vao) {
    vao = makeVertexArray();
    vertices = makeBuffer();
    indices = makeBuffer();
    glBindVertexArray(vao.id());
    glBindBuffer(GL_ARRAY_BUFFER, vertices.id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
  }
  glBindVertexArray(vao.id());
  std::vector<float> interleaved;
  interleaved.reserve(mesh.vertices.size() * 6);
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vector3 p = mesh.vertices[i];
    const Vector3 n = mesh.normals[i];
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertices.id());
  // Buffers only grow: a cone that changes every frame reuses its storage.
  if (interleaved.size() > capacity) {
    capacity = interleaved.size();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(float)), interleaved.data(), GL_DYNAMIC_DRAW);
  } else if (!interleaved.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
  if (mesh.indices.size() > indexCapacity) {
    indexCapacity = mesh.indices.size();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_DYNAMIC_DRAW);
  } else if (!mesh.indices.empty()) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                    mesh.indices.data());
  }
  indexCount = static_cast<GLsizei>(mesh.indices.size());
  glBindVertexArray(0);
}

void GpuMesh::draw() const {
  if (indexCount == 0) return;
  glBindVertexArray(vao.id());
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

MeshCache::MeshCache() {
  for (MeshShape shape : {MeshShape::Box, MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Plane}) {
    shapes_[static_cast<std::size_t>(shape)].upload(buildShapeMesh(shape));
  }
}

const GpuMesh* MeshCache::meshFor(const MeshRenderer& renderer) {
  const auto index = static_cast<std::size_t>(renderer.shape);
  if (renderer.shape != MeshShape::Custom) {
    if (index >= shapes_.size() || shapes_[index].indexCount == 0) return nullptr;
    return &shapes_[index];
  }
  const Mesh& mesh = renderer.mesh();
  auto [it, added] = custom_.try_emplace(&renderer);
  Custom& entry = it->second;
  if (!added && !entry.owner) entry = Custom{};  // a new renderer at a recycled address
  entry.owner = refTo(&renderer);
  entry.seen = true;
  // The vertex count catches a mesh refilled without a version bump.
  if (entry.version != mesh.version || entry.vertexCount != mesh.vertices.size()) {
    entry.gpu.upload(mesh);
    entry.version = mesh.version;
    entry.vertexCount = mesh.vertices.size();
    ++uploads_;
  }
  return entry.gpu.indexCount > 0 ? &entry.gpu : nullptr;
}

void MeshCache::prune() {
  std::erase_if(custom_, [](const auto& item) { return !item.second.seen || !item.second.owner; });
  for (auto& [key, entry] : custom_) entry.seen = false;
}

}  // namespace furtif::front
