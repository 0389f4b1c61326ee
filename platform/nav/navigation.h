#pragma once
// The world's navigation: the mesh of the loaded level (baked or read from the cache by its
// NavSurface) and the crowd that moves every enabled NavAgent over it. Reached as
// `Navigation::of(world)`.
//
// Sampling, for code that picks points to walk to:
//
//   NavMeshHit hit = Navigation::of(world()).sample_position(point, 50.0f, 1);  // mask 1: the ground
//   if (hit.hit) agent->set_destination(hit.position);
//
// A failed sample has `hit` false and `position` equal to the point asked about. Sent there, an agent
// refuses it and stays without a path, unless the mesh lies within the 2 m a destination is looked
// for in (which a failed sample of 2 m or more rules out). With no mesh loaded every sample fails.
//
// Agents move in the physics step, after the components' fixed_update: a destination set in
// fixed_update is walked toward in the same step, one set in update from the next. Agents of
// inactive objects, disabled agents and a world without agents cost nothing.

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"

#include <filesystem>
#include <memory>
#include <vector>

class dtCrowd;
struct dtObstacleAvoidanceParams;

namespace ho {

// The effort the crowd steers round others with: a middling one, a good look at a fraction of the
// best's cost. The benchmarks' bare crowds take it too, so both sides do the same work.
void set_crowd_steering_effort(dtObstacleAvoidanceParams& params);

class NavAgent;

class Navigation : public Subsystem {
public:
    explicit Navigation(World& world);
    ~Navigation() override;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    static Navigation& of(World& world) { return world.service<Navigation>(); }

    // The mesh agents walk on; null until a surface has made one.
    const NavMesh* mesh() const { return mesh_.get(); }
    // Agents already enabled are placed on the new mesh (or wait for one, when it is null).
    void set_mesh(std::shared_ptr<NavMesh> mesh);

    NavMeshHit sample_position(const vec3& source, float max_distance, int area_mask = nav_all_areas) const;
    NavPath find_path(const vec3& from, const vec3& to, int area_mask = nav_all_areas) const;

    // Where baked meshes are kept between runs; empty (the default) keeps none, so every load bakes.
    // The game points it beside the preference store.
    void set_cache_folder(std::filesystem::path folder) { cache_folder_ = std::move(folder); }
    const std::filesystem::path& cache_folder() const { return cache_folder_; }

    // Enabled agents, placed on the mesh or waiting for one.
    std::size_t agent_count() const { return agents_.size(); }

    // Subsystem
    void physics_step(float step) override;

    // For measurements: the crowd behind the agents (null before the first agent is placed).
    dtCrowd* crowd() const { return crowd_; }

private:
    friend class NavAgent;

    void add(NavAgent& agent);
    void remove(NavAgent& agent);
    bool place(NavAgent& agent);
    void unplace(NavAgent& agent);
    void place_all();
    void unplace_all();
    bool ensure_crowd(std::size_t agents);
    int filter_for(int area_mask);
    void push_parameters(NavAgent& agent);
    // The agent's wish to go to `target`: true when there is a way (or no mesh yet to ask).
    bool steer(NavAgent& agent, const vec3& target);
    bool follow_target(NavAgent& agent);
    void request_move(NavAgent& agent);
    void stop(NavAgent& agent);
    bool warp(NavAgent& agent, const vec3& position);
    void take_heading(NavAgent& agent);
    void follow_moved_objects();
    void check_arrival(NavAgent& a, int slot);
    void write_back(NavAgent& a, int slot, float step);

    World& world_;
    std::shared_ptr<NavMesh> mesh_;
    dtCrowd* crowd_ = nullptr;
    int crowd_capacity_ = 0;
    int placed_ = 0;
    std::vector<NavAgent*> agents_;
    // Crowd slot -> agent.
    std::vector<NavAgent*> slots_;
    // Slots below this have held an agent since the crowd was made; the rest are empty, and a crowd
    // made for many agents with a few in it is not walked through to its end three times a step.
    std::size_t slots_used_ = 0;
    // Area masks given a crowd filter, by filter index.
    std::vector<int> filter_masks_;
    std::filesystem::path cache_folder_;
};

}  // namespace ho
