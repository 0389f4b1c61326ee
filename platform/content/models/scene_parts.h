#pragma once
// Small helpers the model builders share for putting meshes and colliders on scene objects.

#include "platform/core/object.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"

#include <memory>
#include <string>

namespace ho::models {

// Layers the woodland uses.
inline constexpr int walkable_layer = 0;
inline constexpr int trigger_layer = 2;
inline constexpr int scenery_layer = 8;

// A child of `parent`, or a root of the world's active scene when there is no parent.
Object* make_child(World& world, Object* parent, std::string name);

// Draws `mesh` (vertex-coloured) on `object`.
MeshRenderer* add_mesh(Object& object, Mesh mesh, ShadowMode shadows = ShadowMode::on);
MeshRenderer* add_mesh(Object& object, std::shared_ptr<Mesh> mesh, ShadowMode shadows = ShadowMode::on);

// First object called `name` at or below `root`, depth first.
Object* find_descendant(Object& root, std::string_view name);

}  // namespace ho::models
