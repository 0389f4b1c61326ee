#pragma once
// The navigation mesh of a scene, made when the scene loads: its static colliders are the source.
// Heightfields are ground (area 1); every other solid collider is an obstacle the mesh goes round
// (trunks, rocks, walls), unless a NavArea on its object or above it says otherwise. Colliders that
// move with a dynamic or kinematic body, and objects with a NavAgent, are left out. Trigger volumes
// tagged with one of `excluded_tags` (the river's water) cut the ground out of the mesh.
//
// The mesh is made at the scene's first physics step, when every component has started (a level's
// start switches its own objects on and off); agents enabled before it wait for it. It is read from
// the bake cache when the same content made it before (nav_cache.h), else baked and cached. It is
// the world's navigation mesh while the surface is enabled.
//
//   {"class": "NavSurface", "fields": {"agent_radius": 0.4, "agent_height": 1, "max_slope": 40,
//     "max_climb": 0.4, "cell_size": 0.3, "cell_height": 0.05, "excluded_tags": ["water"]}}

#include "platform/core/component.h"
#include "platform/nav/nav_mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace ho {

class Registry;

class NavSurface : public ComponentOf<NavSurface> {
public:
    float cell_size = 0.3f;
    float cell_height = 0.05f;
    float agent_radius = 0.4f;
    float agent_height = 1.0f;
    float max_climb = 0.4f;
    float max_slope = 40.0f;
    std::vector<std::string> excluded_tags{"water"};

    NavBakeSettings settings() const;
    // The triangles and volumes a bake reads, from the active objects of this surface's scene.
    NavGeometry collect_geometry() const;
    // Makes the mesh again from the scene as it is now (after code changed the scenery).
    void rebuild();

    // The mesh made; null before the first physics step or when nothing walkable was found.
    const std::shared_ptr<NavMesh>& mesh() const { return mesh_; }
    bool loaded_from_cache() const { return from_cache_; }

    void fixed_update() override;
    void on_enable() override;
    void on_disable() override;

private:
    std::shared_ptr<NavMesh> mesh_;
    bool made_ = false;
    bool from_cache_ = false;
};

}  // namespace ho
