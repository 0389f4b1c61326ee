#pragma once
// A scene object: name, tag, layer, active flag, a transform in a hierarchy, and the components that
// give it behaviour. Objects are owned by their parent, roots by their scene; the world owns scenes.

#include "platform/core/ref.h"
#include "platform/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

class Component;
class Scene;
class World;

// On a cache line of its own: its first line holds what counting a move touches (the transform's
// counts and its parent), then come the world matrix and the local values.
class alignas(64) Object : public Lifetime {
public:
    Object(World& world, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    World& world() const { return *world_; }
    Scene* scene() const { return scene_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // Layers are 0..31; anything else is refused with an error line.
    void set_layer(int layer);
    // Counts every change of layer in the process, so whoever keeps a copy of layers (physics, beside
    // each Bullet object, where a cast's filter reads it) need look again only when this moved.
    static unsigned long long layer_change_count();

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Runs the lifecycle of every component whose object changes state: awake and on_enable on
    // activation, on_disable on deactivation (which also stops their routines).
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return child_view_; }
    std::size_t child_count() const { return children_.size(); }
    // Out-of-range indices give null.
    Object* child(std::size_t index) const;
    // Moves this object under `new_parent` (null: to the scene root). With `keep_world` the world
    // position, rotation and scale stay as they were.
    void set_parent(Object* new_parent, bool keep_world = true);
    bool is_descendant_of(const Object& ancestor) const;
    // Child by name, or a slash-separated path of names below this object.
    Object* find(std::string_view path) const;
    // Names from the root down, separated by slashes: how errors and the dump name an object.
    std::string path() const;
    Object* root();

    // Components
    template <typename T, typename... Args>
    T* add_component(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        attach_component(std::move(component));
        return raw;
    }
    Component* attach_component(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <typename T>
    T* get_component() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object included; inactive objects only when asked for.
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <typename T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& child : children_) child->get_components_in_children<T>(out, include_inactive);
    }
    template <typename T>
    T* get_component_in_parent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (T* t = o->get_component<T>()) return t;
        return nullptr;
    }

    // Survives scene loads (only for root objects; a child is moved to the root first).
    void mark_persistent();
    bool persistent() const;

    // Goes on running while the world holds play (World::set_play_held): the screens around play,
    // whose panels, buttons and sliders must answer a paused player. Children inherit it, and so do
    // the objects of the persistent scene.
    void set_runs_while_held(bool runs) { runs_while_held_ = runs; }
    bool runs_while_held() const;

    // Set by World::destroy; the object goes at the end of the frame (or when its delay is up).
    bool destroy_pending() const { return destroy_pending_; }
    // Part of an installed scene: its lifecycle runs.
    bool live() const;
    // A new child. In a loaded scene it is active at once and its lifecycle runs.
    Object* create_child(std::string name);

    // A template lives outside every scene's lookups and never runs; instances are copies of it.
    bool is_template() const { return is_template_; }

private:
    friend class World;
    friend class Scene;

    void refresh_hierarchy_activity(bool parent_active);
    void adopt(std::unique_ptr<Object> child);
    std::unique_ptr<Object> release_child(Object* child);
    void set_scene_recursive(Scene* scene);
    void set_template_recursive(bool is_template);
    void rebuild_child_view();

    Transform transform_;
    // Then what a frame's passes and a component's update read of it, on the line after the
    // transform's: its world, whether it runs, its layer and its components.
    World* world_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroy_pending_ = false;
    bool is_template_ = false;
    bool runs_while_held_ = false;
    int layer_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    Object* parent_ = nullptr;
    std::vector<Object*> child_view_;
    std::vector<std::unique_ptr<Object>> children_;
    Scene* scene_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    // In the world's object list, and where in it: the tag index keeps that order.
    bool listed_ = false;
    unsigned long long listed_order_ = 0;
};

}  // namespace ho
