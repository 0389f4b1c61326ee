// A navigation cache file of arbitrary bytes, read as a load of its scene reads it; then its mesh part
// wrapped in a header whose key and checksum hold, so that mutations reach the mesh check and Detour
// instead of stopping at the checksum. A mesh that is accepted must answer the queries and crowd steps
// the game makes without reading outside its bytes.
#include "platform/core/log.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_mesh.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where the file keeps the content key it was baked for, after its magic and version.
constexpr std::size_t key_offset = 16;
constexpr std::size_t header_size = 40;

void walk(const ho::NavMesh& mesh) {
    const dtMeshHeader& h = *static_cast<const dtNavMesh&>(mesh.detour_mesh()).getTile(0)->header;
    const ho::vec3 low(h.bmin[0], h.bmin[1], h.bmin[2]), high(h.bmax[0], h.bmax[1], h.bmax[2]);
    const ho::vec3 middle = (low + high) * 0.5f;
    const ho::NavMeshHit hit = mesh.sample_position(middle, 1000.0f);
    mesh.find_path(low, high);
    mesh.find_path(middle, high, ho::nav_area_ground);
    mesh.island_of(0);
    if (!hit.hit) return;

    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
    if (!crowd || !crowd->init(2, 0.5f, &mesh.detour_mesh())) return;
    dtCrowdAgentParams params{};
    params.radius = 0.4f;
    params.height = 1.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 3.0f;
    params.collisionQueryRange = 2.0f;
    params.pathOptimizationRange = 6.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    const float start[3] = {hit.position.x, hit.position.y, hit.position.z};
    const int agent = crowd->addAgent(start, &params);
    if (agent < 0) return;
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    float target[3];
    dtPolyRef ref = 0;
    crowd->getNavMeshQuery()->findNearestPoly(h.bmax, extents, crowd->getFilter(0), &ref, target);
    if (ref) crowd->requestMoveTarget(agent, ref, target);
    for (int step = 0; step < 8; ++step) crowd->update(0.1f, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        ho::Log::set_echo(false);
        return true;
    }();
    (void)quiet;
    const std::vector<std::uint8_t> file(data, data + size);
    std::uint64_t key = 0;
    if (size >= key_offset + sizeof key) std::memcpy(&key, data + key_offset, sizeof key);
    std::string why;
    if (auto mesh = ho::nav_mesh_from_cache_file(file, key, why)) walk(*mesh);

    const std::vector<std::uint8_t> tile(size > header_size ? file.begin() + header_size : file.begin(), file.end());
    if (auto mesh = ho::nav_mesh_from_cache_file(ho::nav_cache_file_bytes(tile, key), key, why)) walk(*mesh);
    return 0;
}
