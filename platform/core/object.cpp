/*
 * Builds and reshapes the object tree: an object owns its children and components, and a scene
 * owns its roots and templates. Changes of active flag or parent end in one recursive refresh,
 * which works out activity from the parent down and tells the world only of objects whose state
 * flips. `live()` splits the rest: in an installed scene new children and components go through
 * the world, while templates and scenes still being built are only linked up.
 */
#include "platform/core/object.h"

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace ho {

namespace {

// One count for every world, as for watched transforms: a change in one only makes another look.
std::atomic<unsigned long long> layer_changes{0};

}  // namespace

unsigned long long Object::layer_change_count() { return layer_changes.load(std::memory_order_relaxed); }

Object::Object(World& world, std::string name) : transform_(*this), world_(&world), name_(std::move(name)) {}

// Children go before their parent's components, as a scene unloads from the leaves up.
Object::~Object() {
    children_.clear();
    components_.clear();
}

void Object::set_tag(std::string tag) {
    if (tag == tag_) return;
    // The world gets the old tag as an argument because `tag_` already holds the new one when it
    // is told.
    std::string old = std::exchange(tag_, std::move(tag));
    if (listed_) world_->tag_changed(*this, old);
}

void Object::set_layer(int layer) {
    if (layer < 0 || layer > 31) {
        log_error("layer {} of '{}' is outside 0..31; it stays {}", layer, path(), layer_);
        return;
    }
    if (layer == layer_) return;
    layer_ = layer;
    layer_changes.fetch_add(1, std::memory_order_relaxed);
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    // A root counts as having an active parent. Under an inactive parent, switching this object on
    // changes only its own flag: the result stays false and the world hears nothing.
    refresh_hierarchy_activity(parent_ ? parent_->active_in_hierarchy_ : true);
}

// Registered objects tell the world as their state flips, parents before children. Only an object of
// an installed scene is ever active: while a scene file is still being built its objects may be moved
// and switched freely, and their first activation is still the one at load.
void Object::refresh_hierarchy_activity(bool parent_active) {
    bool now = live() && parent_active && active_self_;
    if (now != active_in_hierarchy_) {
        // Stored before the world is told, so a hook that calls `set_active` again compares
        // against the new state.
        active_in_hierarchy_ = now;
        if (now)
            world_->object_activated(*this);
        else
            world_->object_deactivated(*this);
    }
    // A lifecycle hook may have flipped this object again; children follow what holds now.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refresh_hierarchy_activity(active_in_hierarchy_);
}

Object* Object::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

void Object::rebuild_child_view() {
    child_view_.clear();
    for (const auto& c : children_) child_view_.push_back(c.get());
}

// Links ownership, parent and transform only; the scene, template flag and activity are left to
// the caller.
void Object::adopt(std::unique_ptr<Object> child) {
    child->parent_ = this;
    child->transform_.set_parent(&transform_);
    children_.push_back(std::move(child));
    rebuild_child_view();
}

// Ownership passes to the caller, and dropping the result destroys the whole subtree. The object
// keeps its `scene_`, which `set_parent` still reads afterwards.
std::unique_ptr<Object> Object::release_child(Object* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    children_.erase(it);
    rebuild_child_view();
    out->parent_ = nullptr;
    out->transform_.set_parent(nullptr);
    return out;
}

bool Object::is_descendant_of(const Object& ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void Object::set_parent(Object* new_parent, bool keep_world) {
    if (new_parent == parent_) return;
    // Such a move would make the object own itself through its children, and the walks up to the
    // root would never end.
    if (new_parent == this || (new_parent && new_parent->is_descendant_of(*this))) {
        log_error("'{}' cannot be put under '{}', which is itself or one of its own children", path(),
                  new_parent->path());
        return;
    }
    if (new_parent && new_parent->is_template_ != is_template_) {
        log_error("'{}' cannot be put under '{}': templates and scene objects do not mix", path(), new_parent->path());
        return;
    }
    // Read before the object is unlinked, while its world values still come from the old parent.
    vec3 position = transform_.position();
    quat rotation = transform_.rotation();
    vec3 scale = transform_.lossy_scale();

    std::unique_ptr<Object> self;
    if (parent_) {
        self = parent_->release_child(this);
    } else if (scene_) {
        auto& roots = is_template_ ? scene_->templates_ : scene_->roots_;
        auto it = std::find_if(roots.begin(), roots.end(), [this](const auto& r) { return r.get() == this; });
        if (it == roots.end()) return;
        self = std::move(*it);
        roots.erase(it);
    }
    if (!self) {
        log_error("'{}' has no owner to move it from", path());
        return;
    }

    if (new_parent) {
        new_parent->adopt(std::move(self));
        if (new_parent->scene_ != scene_) set_scene_recursive(new_parent->scene_);
    } else {
        Scene* target = scene_ ? scene_ : world_->active_scene();
        (is_template_ ? target->templates_ : target->roots_).push_back(std::move(self));
    }

    if (keep_world) {
        transform_.set_position(position);
        transform_.set_rotation(rotation);
        vec3 parent_scale = new_parent ? new_parent->transform_.lossy_scale() : vec3_one;
        vec3 local_scale = scale;
        // World scale 6 under a parent scale of 2 gives local 3. An axis where the parent's scale
        // is 0 cannot be divided, so it takes the world value as it is.
        for (int i = 0; i < 3; ++i) local_scale[i] = parent_scale[i] != 0.0f ? scale[i] / parent_scale[i] : scale[i];
        transform_.set_local_scale(local_scale);
    } else {
        transform_.mark_dirty();
    }
    refresh_hierarchy_activity(new_parent ? new_parent->active_in_hierarchy_ : true);
}

void Object::set_scene_recursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->set_scene_recursive(scene);
}

void Object::set_template_recursive(bool is_template) {
    is_template_ = is_template;
    for (auto& c : children_) c->set_template_recursive(is_template);
}

// Walks one name at a time and never backtracks: with two children called "Bars", "Bars/Health"
// looks only in the first, even if just the second has a "Health".
Object* Object::find(std::string_view path) const {
    const Object* current = this;
    while (!path.empty() && current) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (const auto& c : current->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        current = next;
        // The last part needs its own case: npos + 1 wraps to 0 and would give the same text
        // again.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves this object and gives null, not the object itself.
    return const_cast<Object*>(current == this ? nullptr : current);
}

std::string Object::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

Component* Object::attach_component(std::unique_ptr<Component> component) {
    if (!component) {
        log_error("'{}' was given no component to attach", path());
        return nullptr;
    }
    Component* raw = component.get();
    // Set before the world is told, since `object()` and `world()` on the component go through
    // this pointer.
    raw->object_ = this;
    components_.push_back(std::move(component));
    if (live()) world_->component_attached(*raw);
    return raw;
}

bool Object::live() const { return scene_ && scene_->installed() && !is_template_; }

Object* Object::create_child(std::string name) {
    if (live()) return world_->create_object(std::move(name), this);
    auto child = std::make_unique<Object>(*world_, std::move(name));
    Object* raw = child.get();
    // Scene and template flag come from the parent. Activity needs no refresh, as nothing under an
    // object that is not live can be active.
    raw->scene_ = scene_;
    raw->is_template_ = is_template_;
    adopt(std::move(child));
    return raw;
}

void Object::mark_persistent() { world_->mark_persistent(*this); }

bool Object::persistent() const { return scene_ && scene_ == &world_->persistent_scene(); }

// The flag on this object or any ancestor is enough; without one, being in the persistent scene
// also counts.
bool Object::runs_while_held() const {
    for (const Object* o = this; o; o = o->parent_)
        if (o->runs_while_held_) return true;
    return persistent();
}

}  // namespace ho
