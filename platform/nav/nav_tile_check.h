#pragma once
// Detour reads a mesh tile's bytes as they are: it follows every polygon's corner and neighbour
// indices, every detail range and every bounding-volume jump without a bound. A tile that comes from
// outside the bake (a cache file) is checked here first, so that a damaged one is refused instead of
// read past its end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct dtMeshHeader;

namespace ho {

// Where each of a tile's arrays starts, in the order Detour lays them out, each padded to four bytes.
struct NavTileLayout {
    std::size_t verts = 0, polys = 0, links = 0, detail_meshes = 0, detail_verts = 0, detail_tris = 0, bv_nodes = 0,
                end = 0;
};
// For a header whose counts are not negative.
NavTileLayout nav_tile_layout(const dtMeshHeader& header);

// What is wrong with `bytes` as a single-tile mesh of the kind our bake writes, or nothing when
// Detour may be handed them.
std::optional<std::string> nav_tile_fault(const std::vector<std::uint8_t>& bytes);

}  // namespace ho
