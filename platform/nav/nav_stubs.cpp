// Placeholders until the bake and the crowd land: the API links, agents never find a mesh.
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_surface.h"
#include "platform/nav/navigation.h"

namespace ho {

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
// Null is also the answer for geometry with nothing walkable in it, so a caller that handles that
// case handles this one.
std::unique_ptr<NavMesh> NavMesh::bake(const NavGeometry&, const NavBakeSettings&, const std::string&) { return nullptr; }
// Failure is reported twice, by the null and by the text in `error`, so a caller can log a reason.
std::unique_ptr<NavMesh> NavMesh::from_bytes(const std::vector<std::uint8_t>&, std::string& error) {
    error = "not yet";
    return nullptr;
}
// Only the position is filled in; the other members keep their initialisers, so the result reads
// as a miss: distance 0, area 0, hit false.
NavMeshHit NavMesh::sample_position(const vec3& source, float, int) const { return {source}; }
// A default NavPath has no corners and the status invalid, which callers can tell apart from
// partial.
NavPath NavMesh::find_path(const vec3&, const vec3&, int, float) const { return {}; }
int NavMesh::polygon_count() const { return 0; }

Navigation::Navigation(World& world) : world_(world) {}
Navigation::~Navigation() = default;
// Ownership is shared with whoever made the mesh, and null takes the current mesh away.
void Navigation::set_mesh(std::shared_ptr<NavMesh> mesh) { mesh_ = std::move(mesh); }
// A miss whatever mesh was set: mesh_ is not consulted.
NavMeshHit Navigation::sample_position(const vec3& source, float, int) const { return {source}; }
NavPath Navigation::find_path(const vec3&, const vec3&, int) const { return {}; }
void Navigation::physics_step(float) {}

NavAgent::NavAgent(const NavAgent& other) : ComponentOf<NavAgent>(other) {}
NavAgent::~NavAgent() = default;
// The setters only store their value, with no range check.
void NavAgent::set_speed(float v) { speed_ = v; }
void NavAgent::set_acceleration(float v) { acceleration_ = v; }
void NavAgent::set_angular_speed(float v) { angular_speed_ = v; }
void NavAgent::set_stopping_distance(float v) { stopping_distance_ = v; }
void NavAgent::set_radius(float v) { radius_ = v; }
void NavAgent::set_height(float v) { height_ = v; }
void NavAgent::set_base_offset(float v) { base_offset_ = v; }
void NavAgent::set_area_mask(int v) { area_mask_ = v; }
void NavAgent::set_avoidance(bool v) { avoidance_ = v; }
// Refusing the destination agrees with destination() giving the agent's own position and
// remaining_distance() giving 0.
bool NavAgent::set_destination(const vec3&) { return false; }
vec3 NavAgent::destination() const { return transform().position(); }
void NavAgent::set_stopped(bool s) { stopped_ = s; }
// Only the path flag is cleared; stopped_ keeps its value.
void NavAgent::reset_path() { has_path_ = false; }
float NavAgent::remaining_distance() const { return 0.0f; }
bool NavAgent::warp(const vec3&) { return false; }
void NavAgent::on_enable() {}
void NavAgent::on_disable() {}
void NavAgent::on_destroy() {}

NavBakeSettings NavSurface::settings() const { return {}; }
NavGeometry NavSurface::collect_geometry() const { return {}; }
void NavSurface::rebuild() {}
void NavSurface::awake() {}
void NavSurface::on_enable() {}
void NavSurface::on_disable() {}

}  // namespace ho
