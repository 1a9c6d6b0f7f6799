/*
 * Stores baked meshes as files and finds them again by a hash of the bake's input. save writes
 * magic, format, key, figures, parameters, tiles and last a hash of the bytes before it; load
 * reads the same fields in the same order through Reader and gives nothing at the first mismatch.
 * The two must change together, with kFormat raised, or old files would be misread. Values are
 * written as raw memory, so a file suits machines with the same byte order and type layout.
 */
#include "engine/navigation/NavMeshCache.h"

#include <DetourNavMesh.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace furtif::navmesh_cache {

namespace {

constexpr char kMagic[4] = {'F', 'N', 'A', 'V'};
// Raised whenever the bake, the file layout or the Detour data change meaning.
constexpr std::uint32_t kFormat = 2;
// A tile larger than this is a damaged file, not a mesh.
constexpr std::uint64_t kMaxBytes = 256ull << 20;

std::filesystem::path& folderOfProcess() {
  static std::filesystem::path folder;
  return folder;
}

// Each byte is xored in and the result multiplied, wrapping at 64 bits, so order matters. Bytes
// mixed in several calls give the same value as in one call, which leaves no trace of where one
// piece ends.
struct Hash {
  std::uint64_t value = 1469598103934665603ull;
  void mix(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void mixValue(const T& v) {
    mix(&v, sizeof v);
  }
};

template <class T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A bounds-checked cursor. Once a read fails, ok stays false, and callers may finish a run of
// reads before testing it, since a failed get yields a zero value and a failed block an empty one.
struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
  bool ok = true;
  template <class T>
  T get() {
    T value{};
    if (at + sizeof value > bytes.size()) {
      ok = false;
      return value;
    }
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
  }
  std::vector<unsigned char> block() {
    const auto size = get<std::uint64_t>();
    // The size limit is tested before the addition, so a damaged length near the 64-bit maximum
    // cannot wrap around and pass.
    if (!ok || size > kMaxBytes || at + size > bytes.size()) {
      ok = false;
      return {};
    }
    std::vector<unsigned char> data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    return data;
  }
};

void putBlock(std::string& out, const std::vector<unsigned char>& data) {
  put(out, static_cast<std::uint64_t>(data.size()));
  out.append(reinterpret_cast<const char*>(data.data()), data.size());
}

}  // namespace

void describeMesh(Entry& entry, const dtNavMeshParams& params, int polygonCount, float surfaceDrop) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&params);
  entry.params.assign(bytes, bytes + sizeof params);
  entry.polygonCount = polygonCount;
  entry.surfaceDrop = surfaceDrop;
}

std::filesystem::path defaultFolder() {
  // An empty variable counts as unset. The two fallbacks take absolute paths alone, so a relative
  // XDG_CACHE_HOME falls through to HOME.
  if (const char* chosen = std::getenv("FURTIF_NAVMESH_CACHE"); chosen && *chosen) {
    if (std::string(chosen) == "none") return {};
    return chosen;
  }
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / "furtif" / "navmesh";
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    return std::filesystem::path(home) / ".cache" / "furtif" / "navmesh";
  }
  return {};
}

const std::filesystem::path& processFolder() { return folderOfProcess(); }
void setProcessFolder(std::filesystem::path folder) { folderOfProcess() = std::move(folder); }

std::uint64_t keyOf(std::span<const Vector3> vertices, std::span<const int> indices, const NavMeshSettings& settings,
                    std::uint64_t layout) {
  Hash hash;
  hash.mixValue(kFormat);
  hash.mixValue(layout);
  hash.mixValue(settings.agentRadius);
  hash.mixValue(settings.agentHeight);
  hash.mixValue(settings.agentClimb);
  hash.mixValue(settings.agentSlope);
  hash.mixValue(settings.cellSize);
  hash.mixValue(settings.cellHeight);
  // The counts mark where each list ends; without them the same bytes split differently between
  // vertices and indices would share a key.
  hash.mixValue(static_cast<std::uint64_t>(vertices.size()));
  hash.mix(vertices.data(), vertices.size_bytes());
  hash.mixValue(static_cast<std::uint64_t>(indices.size()));
  hash.mix(indices.data(), indices.size_bytes());
  return hash.value;
}

std::filesystem::path fileFor(const std::filesystem::path& folder, std::uint64_t key) {
  char name[40];
  // Sixteen hex digits, zero-padded: key 255 gives navmesh-00000000000000ff.bin, 28 characters,
  // which fits the buffer.
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
  return folder / name;
}

std::optional<Entry> load(const std::filesystem::path& folder, std::uint64_t key) {
  if (folder.empty()) return std::nullopt;
  const std::filesystem::path file = fileFor(folder, key);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // Not a regular file, or larger than any mesh within the bake's limits: not ours.
  if (ec || size > 4 * kMaxBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  Reader reader{bytes, sizeof kMagic};
  if (reader.get<std::uint32_t>() != kFormat || reader.get<std::uint64_t>() != key) return std::nullopt;
  Entry entry;
  entry.surfaceDrop = reader.get<float>();
  entry.polygonCount = reader.get<std::int32_t>();
  entry.params = reader.block();
  const auto tiles = reader.get<std::uint32_t>();
  if (!reader.ok || tiles > 65536) return std::nullopt;
  for (std::uint32_t i = 0; i < tiles && reader.ok; ++i) entry.tiles.push_back(reader.block());
  if (!reader.ok) return std::nullopt;
  // The payload's own hash last: a damaged file is never handed to Detour.
  Hash check;
  // Covers the bytes up to the stored hash, as save computed it. Reading that hash moves the
  // cursor by 8, after which it must stand at the end of the file: trailing bytes are refused too.
  check.mix(bytes.data(), reader.at);
  if (reader.get<std::uint64_t>() != check.value || !reader.ok || reader.at != bytes.size()) return std::nullopt;
  return entry;
}

std::string save(const std::filesystem::path& folder, std::uint64_t key, const Entry& entry) {
  if (folder.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create the cache folder " + folder.string() + ": " + ec.message();
  std::string bytes(kMagic, sizeof kMagic);
  put(bytes, kFormat);
  put(bytes, key);
  put(bytes, entry.surfaceDrop);
  put(bytes, static_cast<std::int32_t>(entry.polygonCount));
  putBlock(bytes, entry.params);
  put(bytes, static_cast<std::uint32_t>(entry.tiles.size()));
  for (const auto& tile : entry.tiles) putBlock(bytes, tile);
  Hash check;
  check.mix(bytes.data(), bytes.size());
  put(bytes, check.value);
  const std::filesystem::path file = fileFor(folder, key);
  std::filesystem::path temporary = file;
  // The process id keeps two programs from writing the same temporary, and staying in the cache
  // folder lets the rename replace the file in one step.
  temporary += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in error, so this one test catches both. The block
    // closes the file before the rename.
    if (!out.flush()) {
      std::filesystem::remove(temporary, ec);
      return "cannot write " + temporary.string();
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return "cannot write " + file.string();
  }
  return {};
}

}  // namespace furtif::navmesh_cache
