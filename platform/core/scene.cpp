/*
 * Owns a scene's root objects and its templates, in separate lists, and finds them by path or by
 * name. Path lookup walks the roots only, so a template is reached through its own lookup.
 */
#include "platform/core/scene.h"

#include "platform/core/world.h"

#include <algorithm>

namespace ho {

Object* Scene::find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view root_name = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->name() != root_name) continue;
        if (slash == std::string_view::npos) return root.get();
        // Roots may share a name, so a miss under one moves on to the next instead of ending the
        // search.
        if (Object* found = root->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

Object* Scene::create_root(World& world, std::string name) {
    if (installed_) {
        // The world makes new objects in the active scene; this may be another (the persistent one).
        Object* object = world.create_object(std::move(name));
        if (object && object->scene_ != this) {
            auto& from = object->scene_->roots_;
            auto it = std::find_if(from.begin(), from.end(), [object](const auto& r) { return r.get() == object; });
            if (it != from.end()) {
                // Only ownership moves, so `object` stays valid. The two lists differ here, so
                // this push_back leaves `it` usable for erasing the emptied slot.
                roots_.push_back(std::move(*it));
                from.erase(it);
                object->set_scene_recursive(this);
            }
        }
        return object;
    }
    auto object = std::make_unique<Object>(world, std::move(name));
    Object* raw = object.get();
    raw->scene_ = this;
    roots_.push_back(std::move(object));
    return raw;
}

Object* Scene::create_template(World& world, std::string name) {
    auto object = std::make_unique<Object>(world, std::move(name));
    Object* raw = object.get();
    raw->scene_ = this;
    // Marked and kept out of the roots.
    raw->is_template_ = true;
    templates_.push_back(std::move(object));
    return raw;
}

Object* Scene::find_template(std::string_view name) const {
    for (const auto& t : templates_)
        if (t->name() == name) return t.get();
    return nullptr;
}

}  // namespace ho
