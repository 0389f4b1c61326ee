#include "platform/nav/navigation.h"

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_agent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

namespace ho {

namespace {

// How far from a point the mesh is looked for when an agent is placed or given a destination.
constexpr float snap_across = 2.0f;
constexpr float snap_up_down = 4.0f;
constexpr float snap_extents[3] = {snap_across, snap_up_down, snap_across};
// An agent with no stopping distance has arrived this close to its destination.
constexpr float arrival = 0.1f;
// The crowd's neighbourhood grid is sized for agents up to this radius.
constexpr float crowd_agent_radius = 1.0f;

vec3 to_vec(const float* p) { return vec3(p[0], p[1], p[2]); }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

dtCrowdAgentParams crowd_parameters(const NavAgent& a, int filter) {
    dtCrowdAgentParams p{};
    p.radius = a.radius();
    p.height = a.height();
    p.maxAcceleration = a.acceleration();
    p.maxSpeed = a.speed();
    p.collisionQueryRange = a.radius() * 12.0f;
    p.pathOptimizationRange = a.radius() * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.avoidance()) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = static_cast<unsigned char>(filter);
    return p;
}

}  // namespace

void set_crowd_steering_effort(dtObstacleAvoidanceParams& params) {
    params.velBias = 0.5f;
    params.adaptiveDivs = 5;
    params.adaptiveRings = 2;
    params.adaptiveDepth = 1;
}

Navigation::Navigation(World& world) : world_(world) {}

Navigation::~Navigation() {
    // Agents still enabled (a world torn down in an odd order) forget us.
    for (NavAgent* a : agents_) {
        a->navigation_ = nullptr;
        a->slot_ = -1;
        a->list_index_ = -1;
    }
    dtFreeCrowd(crowd_);
}

void Navigation::set_mesh(std::shared_ptr<NavMesh> mesh) {
    if (mesh == mesh_) return;
    unplace_all();
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    crowd_capacity_ = 0;
    slots_.clear();
    slots_used_ = 0;
    filter_masks_.clear();
    mesh_ = std::move(mesh);
    place_all();
}

NavMeshHit Navigation::sample_position(const vec3& source, float max_distance, int area_mask) const {
    if (!mesh_) return NavMeshHit{source};
    return mesh_->sample_position(source, max_distance, area_mask);
}

NavPath Navigation::find_path(const vec3& from, const vec3& to, int area_mask) const {
    if (!mesh_) return {};
    return mesh_->find_path(from, to, area_mask, snap_across);
}

// ---- agents joining and leaving ----

void Navigation::add(NavAgent& agent) {
    if (agent.navigation_) return;
    agent.navigation_ = this;
    agent.list_index_ = static_cast<int>(agents_.size());
    agents_.push_back(&agent);
    if (mesh_) place(agent);
}

void Navigation::remove(NavAgent& agent) {
    if (agent.navigation_ != this) return;
    unplace(agent);
    const auto index = static_cast<std::size_t>(agent.list_index_);
    agents_[index] = agents_.back();
    agents_[index]->list_index_ = static_cast<int>(index);
    agents_.pop_back();
    agent.navigation_ = nullptr;
    agent.list_index_ = -1;
}

bool Navigation::ensure_crowd(std::size_t agents) {
    if (crowd_ && static_cast<std::size_t>(crowd_capacity_) >= agents) return true;
    int capacity = std::max(crowd_capacity_, 64);
    while (static_cast<std::size_t>(capacity) < agents) capacity *= 2;
    // A crowd has room for a fixed number: a bigger one takes the agents over.
    const bool had_crowd = crowd_ != nullptr;
    if (had_crowd) unplace_all();
    dtFreeCrowd(crowd_);
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(capacity, crowd_agent_radius, &mesh_->detour_mesh())) {
        log_error("navigation: no crowd of {} agents could be made; agents stand still", capacity);
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        crowd_capacity_ = 0;
        return false;
    }
    crowd_capacity_ = capacity;
    slots_.assign(static_cast<std::size_t>(capacity), nullptr);
    slots_used_ = 0;
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    set_crowd_steering_effort(avoid);
    crowd_->setObstacleAvoidanceParams(0, &avoid);
    const std::vector<int> masks = filter_masks_.empty() ? std::vector<int>{nav_all_areas} : filter_masks_;
    filter_masks_.clear();
    for (int mask : masks) filter_for(mask);
    if (had_crowd) place_all();
    return true;
}

int Navigation::filter_for(int area_mask) {
    for (std::size_t i = 0; i < filter_masks_.size(); ++i)
        if (filter_masks_[i] == area_mask) return static_cast<int>(i);
    if (filter_masks_.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        log_error("navigation: more than {} different area masks; agents with mask {} walk every area",
                  DT_CROWD_MAX_QUERY_FILTER_TYPE, area_mask);
        return 0;
    }
    filter_masks_.push_back(area_mask);
    const int index = static_cast<int>(filter_masks_.size() - 1);
    if (crowd_) set_area_filter(*crowd_->getEditableFilter(index), area_mask);
    return index;
}

bool Navigation::place(NavAgent& agent) {
    if (agent.slot_ >= 0 || !mesh_) return agent.slot_ >= 0;
    if (!ensure_crowd(static_cast<std::size_t>(placed_) + 1)) return false;
    // A crowd made bigger just now has placed everyone already.
    if (agent.slot_ >= 0) return true;
    const int filter = filter_for(agent.area_mask_);
    const vec3 foot = agent.transform().position() - vec3(0.0f, agent.base_offset_, 0.0f);
    dtPolyRef ref = 0;
    float nearest[3];
    if (!finite(foot) ||
        dtStatusFailed(mesh_->query().findNearestPoly(&foot.x, snap_extents, crowd_->getFilter(filter), &ref, nearest)) ||
        !ref)
        return false;
    const dtCrowdAgentParams params = crowd_parameters(agent, filter);
    const int slot = crowd_->addAgent(nearest, &params);
    if (slot < 0) return false;
    slots_[static_cast<std::size_t>(slot)] = &agent;
    slots_used_ = std::max(slots_used_, static_cast<std::size_t>(slot) + 1);
    agent.slot_ = slot;
    ++placed_;
    agent.take_body();
    Transform& t = agent.transform();
    t.set_position(to_vec(nearest) + vec3(0.0f, agent.base_offset_, 0.0f));
    take_heading(agent);
    // A wish made before there was a mesh to stand on, or kept over a move by code: asked of this crowd
    // agent afresh.
    agent.destination_polygon_ = 0;
    if (agent.has_path_ && !steer(agent, agent.destination_)) agent.has_path_ = false;
    return true;
}

void Navigation::unplace(NavAgent& agent) {
    if (agent.slot_ < 0) return;
    if (crowd_) {
        crowd_->removeAgent(agent.slot_);
        slots_[static_cast<std::size_t>(agent.slot_)] = nullptr;
    }
    agent.slot_ = -1;
    agent.velocity_ = vec3(0.0f);
    --placed_;
}

void Navigation::place_all() {
    // Index loop: placing may grow the crowd, which places everyone again.
    for (std::size_t i = 0; i < agents_.size(); ++i) place(*agents_[i]);
}

void Navigation::unplace_all() {
    for (NavAgent* a : agents_) unplace(*a);
}

void Navigation::push_parameters(NavAgent& agent) {
    if (agent.slot_ < 0 || !crowd_) return;
    const dtCrowdAgentParams params = crowd_parameters(agent, filter_for(agent.area_mask_));
    crowd_->updateAgentParameters(agent.slot_, &params);
}

// ---- driving ----

bool Navigation::steer(NavAgent& agent, const vec3& target) {
    if (!finite(target)) return false;
    if (!mesh_) {
        // Walked to once a mesh is there.
        agent.destination_ = target;
        agent.has_path_ = true;
        return true;
    }
    if (agent.slot_ < 0 && !place(agent)) return false;
    const dtCrowdAgent* crowd_agent = crowd_->getAgent(agent.slot_);
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(mesh_->query().findNearestPoly(&target.x, snap_extents,
                                                      crowd_->getFilter(crowd_agent->params.queryFilterType), &ref,
                                                      nearest)) ||
        !ref)
        return false;
    // Islands are known from the mesh, so a destination on another one is refused at once.
    if (mesh_->island_of(ref) != mesh_->island_of(crowd_agent->corridor.getFirstPoly())) return false;
    const vec3 at = to_vec(nearest);
    const bool same = agent.has_path_ && ref == agent.destination_polygon_ && glm::length(at - agent.destination_) < 1e-3f;
    agent.destination_ = at;
    agent.destination_polygon_ = ref;
    agent.has_path_ = true;
    if (!same) {
        agent.had_partial_ = false;
        if (!agent.stopped_ && !follow_target(agent)) request_move(agent);
    }
    return true;
}

// A destination that moved a little (a chased player, each frame) slides the end of the walked path
// along the ground to it instead of planning the whole way again.
bool Navigation::follow_target(NavAgent& agent) {
    constexpr float slide = 1.0f;
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.slot_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->partial || ag->targetReplan ||
        glm::length(agent.destination_ - to_vec(ag->targetPos)) > slide)
        return false;
    if (!ag->corridor.moveTargetPosition(&agent.destination_.x, &mesh_->query(),
                                         crowd_->getFilter(ag->params.queryFilterType)) ||
        ag->corridor.getLastPoly() != agent.destination_polygon_)
        return false;
    dtVcopy(ag->targetPos, &agent.destination_.x);
    ag->targetRef = agent.destination_polygon_;
    return true;
}

void Navigation::request_move(NavAgent& agent) {
    if (agent.slot_ >= 0 && crowd_) crowd_->requestMoveTarget(agent.slot_, agent.destination_polygon_, &agent.destination_.x);
}

void Navigation::stop(NavAgent& agent) {
    if (agent.slot_ >= 0 && crowd_) crowd_->resetMoveTarget(agent.slot_);
}

bool Navigation::warp(NavAgent& agent, const vec3& position) {
    if (!finite(position)) return false;
    if (!mesh_) {
        agent.transform().set_position(position);
        return false;
    }
    unplace(agent);
    agent.has_path_ = false;
    agent.transform().set_position(position + vec3(0.0f, agent.base_offset_, 0.0f));
    return place(agent);
}

// ---- the physics step ----

void Navigation::physics_step(float step) {
    if (!crowd_ || placed_ == 0) return;
    follow_moved_objects();
    crowd_->update(step, nullptr);
    // One pass for both: each agent's arrival and its move are its own, so they are read together
    // while its lines are at hand.
    for (std::size_t i = 0; i < slots_used_; ++i) {
        NavAgent* a = slots_[i];
        if (!a) continue;
        check_arrival(*a, static_cast<int>(i));
        write_back(*a, static_cast<int>(i), step);
    }
}

void Navigation::take_heading(NavAgent& agent) {
    const Transform& t = agent.transform();
    const vec3 forward = t.forward();
    agent.yaw_ = glm::degrees(std::atan2(forward.x, forward.z));
    agent.written_position_ = t.position();
    agent.written_change_ = t.change_count();
}

void Navigation::follow_moved_objects() {
    for (std::size_t i = 0; i < slots_used_; ++i) {
        NavAgent* a = slots_[i];
        if (!a || a->transform().change_count() == a->written_change_) continue;
        // Only turned by code: it walks on from the new heading.
        if (glm::distance(a->transform().position(), a->written_position_) < 1e-4f) {
            take_heading(*a);
            continue;
        }
        // Moved by code: it stands on the mesh where it was put, still wanting to go where it went.
        unplace(*a);
        if (!place(*a)) a->has_path_ = false;
    }
}

void Navigation::check_arrival(NavAgent& a, int slot) {
    if (!a.has_path_ || a.stopped_) return;
    const dtCrowdAgent* ag = crowd_->getAgent(slot);
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        a.has_path_ = false;
        return;
    }
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
    const vec3 at = to_vec(ag->npos);
    const float near = std::max(a.stopping_distance_, arrival);
    if (glm::length(a.destination_ - at) <= near) {
        a.has_path_ = false;
        crowd_->resetMoveTarget(slot);
        return;
    }
    if (!ag->partial) return;
    // A partial path is the crowd's longest; at its end the rest is asked for, unless this end is
    // where the last one ended too: then there is no way on.
    const vec3 end = to_vec(ag->corridor.getTarget());
    if (glm::length(end - at) > near + 0.2f) return;
    if (a.had_partial_ && glm::length(end - a.partial_end_) < 0.5f) {
        a.has_path_ = false;
        crowd_->resetMoveTarget(slot);
        return;
    }
    a.had_partial_ = true;
    a.partial_end_ = end;
    request_move(a);
}

void Navigation::write_back(NavAgent& a, int slot, float step) {
    const dtCrowdAgent* ag = crowd_->getAgent(slot);
    a.velocity_ = to_vec(ag->vel);
    Transform& t = a.transform();
    const vec3 position = to_vec(ag->npos) + vec3(0.0f, a.base_offset_, 0.0f);
    const vec2 heading(a.velocity_.x, a.velocity_.z);
    if (glm::dot(heading, heading) > 1e-4f) {
        // Turns toward where it walks, no faster than its angular speed.
        const float want = glm::degrees(std::atan2(heading.x, heading.y));
        const float most = a.angular_speed_ * step;
        a.yaw_ = wrap_degrees(a.yaw_ + std::clamp(wrap_degrees(want - a.yaw_), -most, most));
        t.set_position_and_rotation(position, angle_axis(a.yaw_, vec3_up));
    } else if (position != a.written_position_) {
        t.set_position(position);
    } else {
        // Standing still: its object (and every part below it) is left unchanged.
        return;
    }
    a.written_position_ = position;
    a.written_change_ = t.change_count();
}

}  // namespace ho
