/*
 * Creates child objects, attaches mesh renderers and finds objects by name for the model builders;
 * the overload taking a Mesh wraps it in a shared pointer and hands it to the other.
 */
#include "platform/content/models/scene_parts.h"

#include "platform/core/world.h"

namespace ho::models {

Object* make_child(World& world, Object* parent, std::string name) {
    return parent ? parent->create_child(std::move(name)) : world.create_object(std::move(name));
}

MeshRenderer* add_mesh(Object& object, Mesh mesh, ShadowMode shadows) {
    return add_mesh(object, std::make_shared<Mesh>(std::move(mesh)), shadows);
}

MeshRenderer* add_mesh(Object& object, std::shared_ptr<Mesh> mesh, ShadowMode shadows) {
    auto* renderer = object.add_component<MeshRenderer>();
    renderer->mesh = std::move(mesh);
    renderer->vertex_colors = true;
    renderer->shadow_mode = shadows;
    return renderer;
}

// Tests the root before its children, so a match nearer the root hides one deeper in the same
// branch.
Object* find_descendant(Object& root, std::string_view name) {
    if (root.name() == name) return &root;
    for (Object* child : root.children())
        if (Object* found = find_descendant(*child, name)) return found;
    return nullptr;
}

}  // namespace ho::models
