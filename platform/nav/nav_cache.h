#pragma once
// Baked meshes on disk, keyed by what made them: a hash of the source geometry and the bake
// settings. A second load of the same content reads the file instead of baking; changed content has
// another key, so a stale file is never read. A scene keeps its last `nav_cache_meshes_per_scene`
// meshes (its levels may switch different scenery on); older ones are removed. A file that is
// damaged is one error line and a fresh bake, never a crash.
//
// Files are "<name>-<key>.navmesh" in the cache folder, `name` being the scene's (made safe for a
// file name).

#include "platform/nav/nav_mesh.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ho {

inline constexpr std::size_t nav_cache_meshes_per_scene = 12;

std::uint64_t nav_content_key(const NavGeometry& geometry, const NavBakeSettings& settings);

struct NavCacheResult {
    std::shared_ptr<NavMesh> mesh;  // null when nothing walkable could be baked
    bool from_cache = false;
};

// The mesh a cache file's bytes hold for content `key`, or null with `why`: a file of another
// version or content, cut short, with a wrong checksum, or whose mesh Detour could not read safely.
std::unique_ptr<NavMesh> nav_mesh_from_cache_file(const std::vector<std::uint8_t>& file, std::uint64_t key,
                                                  std::string& why);
// A cache file holding a mesh's bytes (`NavMesh::to_bytes`) for content `key`.
std::vector<std::uint8_t> nav_cache_file_bytes(const std::vector<std::uint8_t>& tile, std::uint64_t key);

// Reads the cached mesh for this content, or bakes it and writes it to the cache. An empty folder
// means no cache: always a bake.
NavCacheResult load_or_bake_nav_mesh(const NavGeometry& geometry, const NavBakeSettings& settings,
                                     const std::filesystem::path& folder, const std::string& name);

}  // namespace ho
