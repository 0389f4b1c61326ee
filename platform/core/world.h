#pragma once
// The world owns the loaded scenes and the one place where the frame order lives:
//   1. input is sampled (subsystems' begin_frame);
//   2. start of every enabled component that has not started (one added during a frame starts at the
//      beginning of the next);
//   3. physics steps of fixed length, none while the time scale is 0: fixed_update of every
//      component, then the subsystems' physics_step (world step, trigger enter/stay/exit);
//   4. update;
//   5. delayed calls and timed routines that are due;
//   6. late_update;
//   7. drawing (subsystems' draw; nothing in headless mode);
//   8. destroyed objects are removed; a requested scene load happens, and the new scene's components
//      are created and enabled before the next frame; subsystems' end_frame (the store's flush).

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ho {

class World;

// An engine service with a say in the frame. All hooks are optional.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void begin_frame() {}
    virtual void physics_step(float step) {}
    virtual void draw() {}
    virtual void end_frame() {}
    // Before the current scenes are replaced, and when the game quits.
    virtual void before_scene_unload() {}
    virtual void before_quit() {}
};

struct SceneRequest {
    int build_index = -1;  // -1 when loaded by name
    std::string name;
};

// Fills `scene` with the objects of the requested scene; returns false (after logging why) when the
// scene cannot be built, and the world keeps the scenes it has.
using SceneBuilder = std::function<bool(World&, Scene&, const SceneRequest&)>;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const Time& time() const { return time_; }
    // A scale that is negative, not finite or above Time::maximum_time_scale is refused with an
    // error line; so is a physics step that is not finite or below Time::minimum_fixed_delta_time.
    void set_time_scale(float scale);
    void set_fixed_delta_time(float step);

    // ---- objects ----
    // A new, active object in the active scene (or under `parent`).
    Object* create_object(std::string name, Object* parent = nullptr);
    // A copy of `original` and its tree, references inside it pointing at the copy. Without a
    // parent it becomes a root of the active scene.
    Object* instantiate(const Object& original, Object* parent = nullptr, bool keep_world = false);
    Object* instantiate(const Object& original, const vec3& position, const quat& rotation,
                        Object* parent = nullptr);
    // Removed at the end of this frame, or at the end of the first frame `delay` seconds of scaled
    // time later.
    void destroy(Object* object, float delay = 0.0f);
    void destroy(Component* component);
    void mark_persistent(Object& object);

    // ---- lookups: active objects only, in creation order ----
    Object* find_with_tag(std::string_view tag) const;
    std::vector<Object*> find_all_with_tag(std::string_view tag) const;
    // Object by path from a root ("Canvas/Panel"), active only.
    Object* find(std::string_view path) const;
    template <typename T>
    T* find_object_of_type() const {
        for (const auto& [c, t] : components_of_class<T>())
            if (!c->destroyed_ && c->object_->active_in_hierarchy()) return static_cast<T*>(t);
        return nullptr;
    }
    template <typename T>
    std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        for (const auto& [c, t] : components_of_class<T>())
            if (!c->destroyed_ && c->object_->active_in_hierarchy()) out.push_back(static_cast<T*>(t));
        return out;
    }
    // Every live object of the loaded scenes, active or not.
    const std::vector<Object*>& objects() const { return objects_; }

    // ---- scenes ----
    void set_scene_builder(SceneBuilder builder) { scene_builder_ = std::move(builder); }
    // Scene names by build index (0 the menu, 1 the level).
    void set_build_scenes(std::vector<std::string> names) { build_scenes_ = std::move(names); }
    const std::vector<std::string>& build_scenes() const { return build_scenes_; }
    // Requests a load at the end of this frame. An unknown index is refused with an error line.
    void load_scene(int build_index);
    void load_scene(std::string_view name);
    // Loads at once; for start-up and tests. From inside a frame it is refused with an error line
    // (use load_scene), as the frame's loops would lose the objects they are running.
    bool load_scene_now(const SceneRequest& request);
    bool load_pending() const { return pending_load_.has_value(); }
    // The last load requested with load_scene whose scene could not be built (the current scene
    // stayed); cleared by the next load that works. A run without a player ends on it.
    const std::optional<SceneRequest>& failed_load() const { return failed_load_; }
    // The scene new objects go into; null before any scene exists.
    Scene* active_scene() const { return active_scene_; }
    // An empty scene made active at once, replacing the loaded ones (for tests and tools). Refused
    // with an error line inside a frame, where it gives back the active scene unchanged.
    Scene& create_empty_scene(std::string name, int build_index = -1);
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene& persistent_scene() { return *persistent_; }

    // ---- services ----
    template <typename T>
    T& service() {
        if (T* existing = find_service<T>()) return *existing;
        auto created = std::make_unique<T>(*this);
        T* raw = created.get();
        add_service(typeid(T), std::move(created));
        return *raw;
    }
    template <typename T>
    T* find_service() const {
        auto it = service_index_.find(typeid(T));
        return it == service_index_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <typename T>
    T& install_service(std::unique_ptr<T> service) {
        T* raw = service.get();
        add_service(typeid(T), std::move(service));
        return *raw;
    }

    // ---- frames ----
    // Runs one frame of `unscaled_delta` seconds.
    void step(double unscaled_delta);
    // Runs `count` frames of `delta` seconds each.
    void run_frames(int count, double delta = 1.0 / 60.0);
    // Flushes subsystems as the game quits.
    void quit();
    bool quit_requested() const { return quit_requested_; }
    void request_quit() { quit_requested_ = true; }
    // Tells every active component that the app left (true) or returned to (false) the foreground.
    void notify_application_pause(bool paused);
    // Tells every active component that the window lost (false) or regained (true) the keyboard.
    void notify_application_focus(bool focused);

    // A held world plays on only for the objects that run while held (Object::runs_while_held):
    // no physics steps, and every other object's updates, delayed calls and routines wait where
    // they are. Time goes on, so the scaled waits of what still runs (the screens, the adverts)
    // keep their pace; a time scale of 0 is a different thing, which stops those too.
    void set_play_held(bool held) { play_held_ = held; }
    bool play_held() const { return play_held_; }

    // ---- used by Component ----
    void schedule_call(Component& owner, std::string_view operation, float delay);
    void cancel_calls(const Component& owner, std::optional<std::string_view> operation);
    bool has_call(const Component& owner, std::string_view operation) const;
    RoutineId start_routine(Component& owner, Routine routine);
    void stop_routine(const Component& owner, RoutineId id);
    void stop_routines(const Component& owner);

    // Pending delayed calls, for the dump and tests.
    std::size_t pending_call_count() const { return calls_.size(); }
    std::size_t running_routine_count() const;

private:
    friend class Object;
    friend class Component;

    struct DelayedCall {
        Ref<Component> owner;
        std::string operation;
        double due;
        unsigned long long order;
    };
    struct RoutineEntry {
        Ref<Component> owner;
        Component* owner_raw;
        Routine::Handle handle;
        RoutineId id;
        int suspended_frame = 0;
        double due = 0.0;
        bool waits_seconds = false;
        bool dead = false;
        // On the stack right now (routines nest when one starts another): its frame must not be
        // destroyed until it suspends.
        bool running = false;
    };
    struct DelayedDestroy {
        Ref<Object> object;
        double due;
    };

    void add_service(std::type_index type, std::unique_ptr<Subsystem> service);

    struct Placement {
        std::optional<vec3> position;
        std::optional<quat> rotation;
    };
    Object* instantiate_placed(const Object& original, Object* parent, const Placement& placement);

    // lifecycle
    void register_tree(Object& object);
    void object_activated(Object& object);
    void object_deactivated(Object& object);
    void component_attached(Component& component);
    void awake_and_enable(Component& component);
    void disable(Component& component);
    void component_enabled_changed(Component& component);
    void list_component(Component& component);
    template <typename Gone>
    void unlist_components(Gone gone);
    template <typename Gone>
    void unlist_objects(Gone gone);
    void tag_changed(Object& object, const std::string& old_tag);

    // frame phases
    void run_starts();
    void run_fixed_steps();
    void run_updates();
    void run_due_calls();
    void run_due_routines();
    void run_late_updates();
    // Whether the hold keeps this component from its frame work now.
    bool held(const Component& component) const;
    void remove_destroyed();
    void perform_pending_load();

    void resume(RoutineEntry& entry);
    void teardown(Object& object);
    void teardown(Component& component);
    void free_removed(Object& object);
    bool build_scene(const SceneRequest& request, std::unique_ptr<Scene>& out);
    bool replace_scenes(const SceneRequest& request);
    void install_scene(std::unique_ptr<Scene> scene);
    void unload_scenes();
    std::unique_ptr<Object> copy_tree(const Object& original, Object* parent,
                                      std::unordered_map<const Object*, Object*>& map);

    Time time_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_scene_ = nullptr;
    std::vector<std::string> build_scenes_;
    SceneBuilder scene_builder_;
    std::optional<SceneRequest> pending_load_;
    std::optional<SceneRequest> failed_load_;

    std::vector<Object*> objects_;
    std::vector<Component*> components_;
    // Counts the changes of components_, so a list made from it knows when it is out of date.
    unsigned long long components_version_ = 0;
    // Per class, the components of components_ that are of it (with the cast pointer), in its order:
    // the lookups by class run every frame, and a cast of each of the scene's thousands of components
    // to find the one camera was most of a frame. Made at the first lookup after a change.
    struct ClassList {
        unsigned long long version = ~0ull;
        std::vector<std::pair<Component*, void*>> found;
    };
    mutable std::unordered_map<std::type_index, ClassList> class_lists_;
    template <typename T>
    const std::vector<std::pair<Component*, void*>>& components_of_class() const {
        ClassList& list = class_lists_[std::type_index(typeid(T))];
        if (list.version != components_version_) {
            list.found.clear();
            for (Component* c : components_)
                if (auto* t = dynamic_cast<T*>(c)) list.found.emplace_back(c, t);
            list.version = components_version_;
        }
        return list.found;
    }
    // Subsequences of components_, in its order: the components whose class has a body for the pass.
    std::vector<Component*> fixed_updaters_;
    std::vector<Component*> updaters_;
    std::vector<Component*> late_updaters_;
    // Subsequences of objects_ by tag, in its order, so a lookup by tag reads only its own tag.
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
    };
    std::unordered_map<std::string, std::vector<Object*>, TagHash, std::equal_to<>> tagged_;
    unsigned long long next_listed_order_ = 0;
    std::vector<Component*> start_queue_;
    std::vector<Ref<Object>> doomed_objects_;
    std::vector<Ref<Component>> doomed_components_;
    std::vector<DelayedDestroy> delayed_destroys_;
    bool removals_pending_ = false;

    std::vector<DelayedCall> calls_;
    unsigned long long call_order_ = 0;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    unsigned long long next_routine_id_ = 1;

    std::vector<std::unique_ptr<Subsystem>> services_;
    std::unordered_map<std::type_index, Subsystem*> service_index_;
    bool quit_requested_ = false;
    bool in_frame_ = false;
    bool play_held_ = false;
};

}  // namespace ho
