/*
 * Owns the loaded scenes, the persistent scene, the services and the routines, and drives them
 * frame by frame. Objects enter by creation, copying or scene installation; registration then puts
 * them and their components in flat lists of raw pointers, which tag lookups and the frame passes
 * walk. step() advances time, runs starts, physics, updates, delayed calls, routines, late updates
 * and drawing in that order, and only then frees what was destroyed and performs a requested load.
 * Hooks may add to the lists during a pass, which is why the passes go by index.
 */
#include "platform/core/world.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <algorithm>
#include <cmath>

namespace ho {

World::World() : persistent_(std::make_unique<Scene>("persistent", -1)) { persistent_->installed_ = true; }

World::~World() {
    // Components may still reach the world and its services while they are torn down.
    unload_scenes();
    // Index loop: an on_destroy may still make objects.
    for (std::size_t i = 0; i < persistent_->roots_.size(); ++i) teardown(*persistent_->roots_[i]);
    // The persistent objects are freed here, the coroutine frames next and the services last, so
    // destructors that run on the way can still reach a service.
    persistent_->roots_.clear();
    for (auto& entry : routines_)
        if (entry->handle) entry->handle.destroy();
    routines_.clear();
    objects_.clear();
    tagged_.clear();
    components_.clear();
    ++components_version_;
    fixed_updaters_.clear();
    updaters_.clear();
    late_updaters_.clear();
    services_.clear();
}

void World::set_time_scale(float scale) {
    if (!time_.set_time_scale(scale))
        log_error("a time scale of {} is not within 0..{}; it stays {}", scale, Time::maximum_time_scale,
                  time_.time_scale_);
}

// The bound is tested as a negated >= so that NaN, for which the comparison is false, is refused
// as well; isfinite then catches infinity. A step changed during a physics pass counts from the
// next frame, because run_fixed_steps copies the length before its loop.
void World::set_fixed_delta_time(float step) {
    // An endless or vanishing step would stop physics or make one frame run it without end.
    if (!(step >= Time::minimum_fixed_delta_time) || !std::isfinite(step)) {
        log_error("a physics step of {} s is not a finite length of at least {} s; it stays {} s", step,
                  Time::minimum_fixed_delta_time, time_.fixed_delta_time_);
        return;
    }
    time_.fixed_delta_time_ = step;
}

// services_ owns the service, and the order of adding is the order in which step() calls them. The
// index holds plain pointers for lookup by type.
void World::add_service(std::type_index type, std::unique_ptr<Subsystem> service) {
    Subsystem* raw = service.get();
    services_.push_back(std::move(service));
    service_index_[type] = raw;
}

// ---------------------------------------------------------------------------------------------
// Objects

Object* World::create_object(std::string name, Object* parent) {
    if (parent && !parent->scene_) {
        log_error("cannot create '{}' under '{}', which belongs to no scene", name, parent->path());
        return nullptr;
    }
    // A root needs a scene to own it, so the first root made in a world without one brings an
    // empty scene into being.
    if (!parent && !active_scene_) create_empty_scene("untitled");
    auto object = std::make_unique<Object>(*this, std::move(name));
    Object* raw = object.get();
    if (parent) {
        raw->scene_ = parent->scene_;
        raw->is_template_ = parent->is_template_;
        parent->adopt(std::move(object));
    } else {
        raw->scene_ = active_scene_;
        active_scene_->roots_.push_back(std::move(object));
    }
    // An object made in a scene that is still being built is left out here; install_scene
    // registers and wakes it together with the rest of that scene.
    if (raw->live()) {
        register_tree(*raw);
        raw->refresh_hierarchy_activity(parent ? parent->active_in_hierarchy_ : true);
    }
    return raw;
}

// Builds the copy outside any scene, so no hook runs and nothing is registered yet. Each original
// is entered in `map` with its copy, and cloned components may still refer to the original tree
// until instantiate_placed rewrites those references. is_template_ is not carried over, which lets
// a copy of a template become an ordinary object.
std::unique_ptr<Object> World::copy_tree(const Object& original, Object* parent,
                                         std::unordered_map<const Object*, Object*>& map) {
    auto copy = std::make_unique<Object>(*this, original.name_);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->active_self_ = original.active_self_;
    copy->parent_ = parent;
    copy->transform_.set_parent(parent ? &parent->transform_ : nullptr);
    copy->transform_.copy_local_from(original.transform_);
    map[&original] = copy.get();
    for (const auto& component : original.components_) {
        std::unique_ptr<Component> c = component->clone();
        c->object_ = copy.get();
        copy->components_.push_back(std::move(c));
    }
    for (const auto& child : original.children_) copy->children_.push_back(copy_tree(*child, copy.get(), map));
    copy->rebuild_child_view();
    return copy;
}

// Without a parent, or with keep_world, the copy takes the original's world position and rotation.
// Otherwise the placement stays empty and the copied local values count from the new parent: an
// original at local (1, 0, 0) copied under an unrotated, unscaled parent at (10, 0, 0) stands at
// (11, 0, 0).
Object* World::instantiate(const Object& original, Object* parent, bool keep_world) {
    Placement placement;
    if (!parent || keep_world) {
        placement.position = original.transform_.position();
        placement.rotation = original.transform_.rotation();
    }
    return instantiate_placed(original, parent, placement);
}

Object* World::instantiate(const Object& original, const vec3& position, const quat& rotation, Object* parent) {
    return instantiate_placed(original, parent, Placement{position, rotation});
}

Object* World::instantiate_placed(const Object& original, Object* parent, const Placement& placement) {
    if (parent && !parent->live()) {
        log_error("cannot put a copy of '{}' under '{}', which is not in a loaded scene", original.name_, parent->path());
        return nullptr;
    }
    if (!parent && !active_scene_) create_empty_scene("untitled");
    std::unordered_map<const Object*, Object*> map;
    // Copied without a parent first; adopt() or the scene's root list takes ownership only after
    // the references have been rewritten.
    std::unique_ptr<Object> copy = copy_tree(original, nullptr, map);
    Object* raw = copy.get();

    // References into the copied tree now point at the copy; the rest stay as they were.
    RemapFn remap = [&map](Object* target) {
        auto it = map.find(target);
        return it == map.end() ? target : it->second;
    };
    // Walks the copies, not the originals. Only fields whose class info supplies a remap function
    // are rewritten, so a component type without class info keeps whatever its clone() gave it.
    for (const auto& [from, to] : map) {
        for (const auto& component : to->components_) {
            const ClassInfo* info = component->class_info();
            if (!info) continue;
            for (const auto& field : info->fields)
                if (field.remap) field.remap(*component, remap);
        }
    }

    Scene* scene = parent ? parent->scene_ : active_scene_;
    raw->set_scene_recursive(scene);
    if (parent)
        parent->adopt(std::move(copy));
    else
        scene->roots_.push_back(std::move(copy));
    // Placed before its components wake, so an awake that reads the transform sees where it stands.
    if (placement.position) raw->transform_.set_position(*placement.position);
    if (placement.rotation) raw->transform_.set_rotation(*placement.rotation);
    raw->transform_.mark_dirty();
    // Registered before the refresh that wakes its components, so hooks run on objects that are
    // already in the lists.
    register_tree(*raw);
    raw->refresh_hierarchy_activity(parent ? parent->active_in_hierarchy_ : true);
    return raw;
}

// Moves a whole tree to the persistent scene, which unload_scenes leaves alone. Only roots are
// owned by a scene, so a child is first detached from its parent. Templates and objects without a
// scene are ignored, and an object that is already a persistent root stays where it is.
void World::mark_persistent(Object& object) {
    if (object.is_template_ || !object.scene_) return;
    if (object.parent_) object.set_parent(nullptr, true);
    if (object.scene_ == persistent_.get()) return;
    auto& roots = object.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == &object; });
    if (it == roots.end()) return;
    // The slot left behind holds null once ownership has moved, so the erase below frees nothing.
    persistent_->roots_.push_back(std::move(*it));
    roots.erase(it);
    object.set_scene_recursive(persistent_.get());
}

void World::destroy(Object* object, float delay) {
    if (!object) return;
    if (object->is_template_) {
        log_error("'{}' is a template; templates are not destroyed", object->path());
        return;
    }
    if (delay > 0.0f) {
        delayed_destroys_.push_back({Ref<Object>(object), time_.time_ + delay});
        return;
    }
    if (object->destroy_pending_) return;
    object->destroy_pending_ = true;
    doomed_objects_.emplace_back(object);
    removals_pending_ = true;
}

// The component is queued but not flagged, so it goes on running until the end of the frame. The
// same one may be queued twice: the second teardown returns at once, and its reference reads empty
// after the first removal.
void World::destroy(Component* component) {
    if (!component || component->destroyed_) return;
    doomed_components_.emplace_back(component);
    removals_pending_ = true;
}

// ---------------------------------------------------------------------------------------------
// Lookups

Object* World::find_with_tag(std::string_view tag) const {
    // Each tag's list is kept in the order its objects were registered, so the earliest registered
    // one that is active and not about to be destroyed wins.
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    for (Object* o : it->second)
        if (o->active_in_hierarchy_ && !o->destroy_pending_) return o;
    return nullptr;
}

std::vector<Object*> World::find_all_with_tag(std::string_view tag) const {
    std::vector<Object*> out;
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return out;
    for (Object* o : it->second)
        if (o->active_in_hierarchy_ && !o->destroy_pending_) out.push_back(o);
    return out;
}

// Moves the object between tag lists and drops the old list once it is empty. The insertion goes
// by registration order, not at the end, so changing a tag does not alter which object
// find_with_tag prefers: an object numbered 7 joining a list of 3 and 9 lands between them.
void World::tag_changed(Object& object, const std::string& old_tag) {
    if (auto it = tagged_.find(old_tag); it != tagged_.end()) {
        std::erase(it->second, &object);
        if (it->second.empty()) tagged_.erase(it);
    }
    auto it = tagged_.find(object.tag_);
    if (it == tagged_.end()) it = tagged_.emplace(object.tag_, std::vector<Object*>{}).first;
    auto& list = it->second;
    auto at = std::upper_bound(list.begin(), list.end(), object.listed_order_,
                               [](unsigned long long order, const Object* o) { return order < o->listed_order_; });
    list.insert(at, &object);
}

namespace {

// Down the path through active objects only, trying every object of a repeated name, so an inactive
// one does not hide an active one of the same name.
Object* find_active_below(Object& object, std::string_view rest) {
    if (rest.empty()) return &object;
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    for (Object* child : object.children())
        if (child->name() == part && child->active_in_hierarchy())
            if (Object* found = find_active_below(*child, tail)) return found;
    return nullptr;
}

}  // namespace

// Splits off the root's name and leaves the rest to find_active_below: "Level/Door/Handle" looks
// for a root "Level", then "Door" below it, then "Handle". Several roots may share a name, and the
// search goes on to the next when one lacks the rest of the path. Loaded scenes come before the
// persistent one.
Object* World::find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view root_name = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    auto search = [&](const Scene& scene) -> Object* {
        for (const auto& root : scene.roots_)
            if (root->name_ == root_name && root->active_in_hierarchy_)
                if (Object* found = find_active_below(*root, rest)) return found;
        return nullptr;
    };
    for (const auto& scene : scenes_)
        if (Object* o = search(*scene)) return o;
    return search(*persistent_);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void World::register_tree(Object& object) {
    // A parent is listed before its children, but its components come after theirs, because the
    // recursion runs before list_component. In a root with one child, the child's update therefore
    // runs before the root's. Appending to the tag list keeps it sorted, since the order numbers
    // only rise.
    objects_.push_back(&object);
    object.listed_ = true;
    object.listed_order_ = next_listed_order_++;
    auto it = tagged_.find(object.tag_);
    if (it == tagged_.end()) it = tagged_.emplace(object.tag_, std::vector<Object*>{}).first;
    it->second.push_back(&object);
    for (const auto& child : object.children_) register_tree(*child);
    for (const auto& c : object.components_) list_component(*c);
}

// frame_passes() is read once, here, and decides which passes will ever visit the component. The
// version goes up whenever components_ gains or loses entries, so a holder of an older number can
// tell that the list has changed.
void World::list_component(Component& component) {
    components_.push_back(&component);
    ++components_version_;
    unsigned passes = component.frame_passes();
    if (passes & Component::fixed_update_pass) fixed_updaters_.push_back(&component);
    if (passes & Component::update_pass) updaters_.push_back(&component);
    if (passes & Component::late_update_pass) late_updaters_.push_back(&component);
}

// The pass lists are cut with the same test as components_, so they stay its subsequences.
template <typename Gone>
void World::unlist_components(Gone gone) {
    if (std::erase_if(components_, gone) > 0) ++components_version_;
    std::erase_if(fixed_updaters_, gone);
    std::erase_if(updaters_, gone);
    std::erase_if(late_updaters_, gone);
}

// The test is asked once per object. Its answer is left in listed_, and the tag lists are then
// swept by that flag, so both structures drop the same objects.
template <typename Gone>
void World::unlist_objects(Gone gone) {
    std::erase_if(objects_, [&gone](Object* o) {
        if (!gone(o)) return false;
        o->listed_ = false;
        return true;
    });
    for (auto it = tagged_.begin(); it != tagged_.end();) {
        std::erase_if(it->second, [](const Object* o) { return !o->listed_; });
        it = it->second.empty() ? tagged_.erase(it) : std::next(it);
    }
}

void World::component_attached(Component& component) {
    list_component(component);
    if (component.object_->active_in_hierarchy_) awake_and_enable(component);
}

// Brings a component as far as its state allows: awake once in its life, even when it is disabled,
// then on_enable, then a place in the start queue. Each flag is set before its hook runs, so a
// hook that leads back here does not repeat it. The conditions are read again after awake(), which
// may have disabled the component or deactivated its object.
void World::awake_and_enable(Component& component) {
    if (component.destroyed_) return;
    if (!component.awoken_) {
        component.awoken_ = true;
        component.awake();
    }
    if (component.enabled_ && !component.on_enable_sent_ && component.object_->active_in_hierarchy_) {
        component.on_enable_sent_ = true;
        component.on_enable();
        if (!component.started_ && !component.queued_for_start_) {
            component.queued_for_start_ = true;
            start_queue_.push_back(&component);
        }
    }
}

// Sends on_disable only as the counterpart of an on_enable that was sent, so a component that was
// never enabled hears nothing.
void World::disable(Component& component) {
    if (!component.on_enable_sent_) return;
    component.on_enable_sent_ = false;
    component.on_disable();
}

void World::object_activated(Object& object) {
    // Index loop: an awake may add components to its own object.
    for (std::size_t i = 0; i < object.components_.size() && object.active_in_hierarchy_; ++i)
        awake_and_enable(*object.components_[i]);
}

// Deactivating an object ends the routines of its components, disabled ones included. Disabling a
// single component goes through component_enabled_changed instead and leaves its routines running.
void World::object_deactivated(Object& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        disable(c);
        stop_routines(c);
    }
}

// On an inactive object the new value of enabled_ is merely stored; object_activated acts on it
// when the object becomes active.
void World::component_enabled_changed(Component& component) {
    if (!component.object_->active_in_hierarchy_) return;
    if (component.enabled_)
        awake_and_enable(component);
    else
        disable(component);
}

// ---------------------------------------------------------------------------------------------
// Delayed calls and routines

void World::schedule_call(Component& owner, std::string_view operation, float delay) {
    // A negative delay counts as zero. The order number is unique to the call: it settles ties
    // between equal due times and lets run_due_calls find this very entry again.
    calls_.push_back({Ref<Component>(&owner), std::string(operation), time_.time_ + std::max(0.0f, delay), call_order_++});
}

// Without an operation, every call of the owner is dropped; teardown uses that form.
void World::cancel_calls(const Component& owner, std::optional<std::string_view> operation) {
    std::erase_if(calls_, [&](const DelayedCall& call) {
        return call.owner.get() == &owner && (!operation || call.operation == *operation);
    });
}

bool World::has_call(const Component& owner, std::string_view operation) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& call) {
        return call.owner.get() == &owner && call.operation == operation;
    });
}

RoutineId World::start_routine(Component& owner, Routine routine) {
    if (!routine) return {};
    if (!owner.object_ || !owner.object_->active_in_hierarchy_) {
        log_error("a routine of '{}' cannot start while its object is inactive",
                  owner.object_ ? owner.object_->path() : std::string("?"));
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner.reset(&owner);
    entry->owner_raw = &owner;
    entry->handle = routine.release();
    entry->id = RoutineId{next_routine_id_++};
    RoutineEntry& ref = *entry;
    // Listed before its first run, so the routine can already be stopped from inside it. The entry
    // has its own allocation, which keeps `ref` valid if the routine starts others and the list
    // grows.
    routines_.push_back(std::move(entry));
    // A routine runs at once up to its first wait.
    resume(ref);
    return ref.id;
}

void World::resume(RoutineEntry& entry) {
    entry.running = true;
    // Cleared first, so a wait in seconds from the previous suspension does not carry over to the
    // next one.
    entry.handle.promise().wait = RoutineWait::none;
    entry.handle.resume();
    entry.running = false;
    // Either the routine finished, or it was stopped while it ran and stop_routine left the handle
    // alone. It is suspended now, so its frame can be destroyed.
    if (entry.dead || entry.handle.done()) {
        entry.dead = true;
        entry.handle.destroy();
        entry.handle = {};
        return;
    }
    auto& promise = entry.handle.promise();
    // Between frames (start-up, tests) the next frame to run is frame_count itself.
    entry.suspended_frame = in_frame_ ? time_.frame_count_ : time_.frame_count_ - 1;
    // A wait in seconds runs on scaled time and comes on top of the one-frame rule: even a wait of
    // zero resumes in the next frame at the earliest. A routine that suspends in frame 12 has
    // suspended_frame 12 and may run again in frame 13. One started after frame 12 has ended, when
    // frame_count is already 13, also gets 12 and runs in frame 13.
    entry.waits_seconds = promise.wait == RoutineWait::seconds;
    entry.due = time_.time_ + (entry.waits_seconds ? std::max(0.0f, promise.wait_seconds) : 0.0f);
}

void World::stop_routine(const Component& owner, RoutineId id) {
    for (auto& entry : routines_) {
        if (entry->owner_raw != &owner || entry->id != id || entry->dead) continue;
        entry->dead = true;
        // A routine that is running (itself, or one that started the routine stopping it) is
        // destroyed once it has suspended.
        if (!entry->running && entry->handle) {
            entry->handle.destroy();
            entry->handle = {};
        }
    }
}

// Entries are only marked dead here. They stay in routines_ until run_due_routines sweeps them, so
// a loop that is resuming routines by index keeps its place.
void World::stop_routines(const Component& owner) {
    for (auto& entry : routines_) {
        if (entry->owner_raw != &owner || entry->dead) continue;
        entry->dead = true;
        if (!entry->running && entry->handle) {
            entry->handle.destroy();
            entry->handle = {};
        }
    }
}

// Dead entries wait in the list for the next sweep, so the size of the list would count too many.
std::size_t World::running_routine_count() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->dead; }));
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::step(double unscaled_delta) {
    if (in_frame_) {
        log_error("World::step called from inside a frame; the nested call is ignored");
        return;
    }
    in_frame_ = true;
    // A negative, infinite or NaN delta becomes a frame of zero length, so time never runs
    // backwards or turns into NaN.
    double raw = std::isfinite(unscaled_delta) && unscaled_delta > 0.0 ? unscaled_delta : 0.0;
    // The cap applies before the scale. A stall of 2 s adds 2 s of unscaled time but only 1/3 s of
    // game time at scale 1, and 2/3 s at scale 2.
    double scaled = std::min(raw, static_cast<double>(Time::maximum_delta_time)) * time_.time_scale_;
    time_.unscaled_delta_time_ = static_cast<float>(raw);
    time_.unscaled_time_ += raw;
    time_.delta_time_ = static_cast<float>(scaled);
    time_.time_ += scaled;

    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->begin_frame();
    run_starts();
    run_fixed_steps();
    run_updates();
    run_due_calls();
    run_due_routines();
    run_late_updates();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->draw();
    // Removal waits until drawing is done, and the load comes after it, so neither takes objects
    // away from a pass that is still running.
    remove_destroyed();
    perform_pending_load();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->end_frame();

    // Counted at the end, so frame_count gives the number of the running frame during a step and
    // that of the next one between steps.
    ++time_.frame_count_;
    in_frame_ = false;
}

void World::run_frames(int count, double delta) {
    for (int i = 0; i < count; ++i) step(delta);
}

void World::quit() {
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->before_quit();
}

void World::notify_application_pause(bool paused) {
    // Taken before the loop: components that a hook adds are not told in this round.
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->is_active_and_enabled()) c->on_application_pause(paused);
    }
}

void World::notify_application_focus(bool focused) {
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->is_active_and_enabled()) c->on_application_focus(focused);
    }
}

// A hold is finer than a time scale of 0: game time and drawing go on, while updates, late
// updates, delayed calls and routines stop, except for objects that run while held. Physics steps
// stop for all objects.
bool World::held(const Component& component) const { return play_held_ && !component.object().runs_while_held(); }

static bool runs(const Component* c) {
    return c && c->enabled() && !c->object().destroy_pending() && c->object().active_in_hierarchy();
}

// The queue is swapped out first, so a component queued by one of these starts gets its own start
// in the next frame. The update passes skip components that have not started, so start comes
// before a component's first update.
void World::run_starts() {
    std::vector<Component*> queue;
    queue.swap(start_queue_);
    for (Component* c : queue) {
        // The queue holds raw pointers: a component removed since it was queued is skipped.
        if (!c || c->destroyed_) continue;
        // Cleared before the check below; otherwise a component that is inactive now could not be
        // queued again when it is next enabled.
        c->queued_for_start_ = false;
        if (c->started_) continue;
        if (!runs(c)) {
            continue;  // Started when it is next enabled; on_enable queues it again.
        }
        c->started_ = true;
        c->start();
    }
}

void World::run_fixed_steps() {
    const double step = time_.fixed_delta_time_;
    if (time_.time_scale_ <= 0.0f) return;
    // With time at 10.0 and a step of 0.02, a hold pulls fixed time up to 9.98, so however long it
    // lasts, at most one step is left over besides the time that the next frame adds.
    if (play_held_) {
        // The steps a hold skips are not owed afterwards: play resumes where it stood.
        time_.fixed_time_ = std::max(time_.fixed_time_, time_.time_ - step);
        return;
    }
    // A tiny tolerance keeps 60 frames of 1/60 s at exactly 50 steps despite rounding.
    while (time_.fixed_time_ + step <= time_.time_ + 1e-9) {
        // Fixed time trails game time and the remainder carries over: with both clocks level, a
        // frame of 1/3 s at a step of 0.02 s runs 16 steps and leaves about 0.013 s for the next
        // frame.
        time_.fixed_time_ += step;
        // While this is set, Time gives the step's own time and length, so code called from
        // fixed_update() and physics_step() reads those and not the frame's.
        time_.in_fixed_step_ = true;
        std::size_t count = fixed_updaters_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* c = fixed_updaters_[i];
            if (runs(c) && c->started_) c->fixed_update();
        }
        for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->physics_step(static_cast<float>(step));
        time_.in_fixed_step_ = false;
    }
}

void World::run_updates() {
    // Components listed during the pass are left for a later one. They have not been through
    // run_starts, so they could not run yet anyway.
    std::size_t count = updaters_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updaters_[i];
        if (runs(c) && c->started_ && !held(*c)) c->update();
    }
}

void World::run_late_updates() {
    std::size_t count = late_updaters_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = late_updaters_[i];
        if (runs(c) && c->started_ && !held(*c)) c->late_update();
    }
}

void World::run_due_calls() {
    if (calls_.empty()) return;
    std::erase_if(calls_, [](const DelayedCall& call) { return !call.owner; });  // died with their components
    // Only the calls due now run: one scheduled by these calls waits for a later frame, so a zero
    // delay cannot loop.
    struct Due {
        double due;
        unsigned long long order;
    };
    // Due calls are noted by number, not by position, because running one may add or remove
    // entries in calls_. Earlier due times go first, and equal ones go in the order they were
    // scheduled. A held call stays in the list and runs once the hold has ended.
    std::vector<Due> due;
    for (const auto& call : calls_)
        if (call.due <= time_.time_ + 1e-9 && !held(*call.owner.get())) due.push_back({call.due, call.order});
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.due < b.due || (a.due == b.due && a.order < b.order); });
    for (const Due& next : due) {
        // Looked up again each time: an earlier call may have cancelled this one.
        auto it = std::find_if(calls_.begin(), calls_.end(),
                               [&](const DelayedCall& c) { return c.order == next.order; });
        if (it == calls_.end()) continue;
        // Taken out before it runs, so the operation can schedule itself again without meeting its
        // own old entry.
        DelayedCall call = std::move(*it);
        calls_.erase(it);
        Component* owner = call.owner.get();
        if (!owner || owner->destroyed_) continue;
        Registry::call(*owner, call.operation);
    }
}

// Destroyed this frame, by itself or with an ancestor: it goes at the end of the frame and, like its
// updates, its routines do not run again before then.
static bool going(const Object& object) {
    // The walk up is needed because destroy() flags only the object it is given; descendants get
    // their flags from teardown at the end of the frame.
    for (const Object* o = &object; o; o = o->parent())
        if (o->destroy_pending()) return true;
    return false;
}

// Resumes each routine whose wait is over, then sweeps the dead. Routines started during the loop
// lie beyond `count`; they have already run to their first wait.
void World::run_due_routines() {
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& entry = *routines_[i];
        if (entry.dead) continue;
        // The weak reference is tested before owner_raw is followed, because the owner may have
        // been freed. The handle is not destroyed here; the sweep after the loop does that.
        if (!entry.owner || entry.owner_raw->destroyed_ || going(*entry.owner_raw->object_)) {
            entry.dead = true;
            continue;
        }
        if (time_.frame_count_ <= entry.suspended_frame) continue;
        if (held(*entry.owner_raw)) continue;
        if (entry.waits_seconds && time_.time_ + 1e-9 < entry.due) continue;
        resume(entry);
    }
    // Destroys the frames of routines marked dead whose handle is still there. An entry leaves the
    // list only once its handle is gone, so no coroutine frame is lost with it.
    for (auto& entry : routines_)
        if (entry->dead && entry->handle && !entry->running) {
            entry->handle.destroy();
            entry->handle = {};
        }
    std::erase_if(routines_, [](const auto& e) { return e->dead && !e->handle; });
}

// ---------------------------------------------------------------------------------------------
// Removal

void World::teardown(Component& component) {
    // The component hears on_disable before on_destroy, and its routines and delayed calls end in
    // between. One that never woke gets no on_destroy. Its memory stays until the caller has taken
    // it off the lists.
    if (component.destroyed_) return;
    if (component.object_->active_in_hierarchy_) disable(component);
    stop_routines(component);
    cancel_calls(component, std::nullopt);
    if (component.awoken_) component.on_destroy();
    component.destroyed_ = true;
}

void World::teardown(Object& object) {
    // Flagged before any hook runs, so lookups by tag pass over the object from here on. Children
    // go before the object's own components, and the index loops also reach what a hook appends.
    object.destroy_pending_ = true;
    for (std::size_t i = 0; i < object.children_.size(); ++i) teardown(*object.children_[i]);
    for (std::size_t i = 0; i < object.components_.size(); ++i) teardown(*object.components_[i]);
}

// Works in stages: move expired delays into the queue, run the hooks, take raw pointers off the
// lists, then free. Freeing any earlier would leave the lists pointing at dead memory, and their
// tests read the very objects being removed.
void World::remove_destroyed() {
    for (auto it = delayed_destroys_.begin(); it != delayed_destroys_.end();) {
        if (!it->object) {
            it = delayed_destroys_.erase(it);
        } else if (it->due <= time_.time_ + 1e-9) {
            // Called without a delay, destroy() adds nothing to delayed_destroys_, so the iterator
            // stays valid. The object goes in this same pass.
            destroy(it->object.get());
            it = delayed_destroys_.erase(it);
        } else {
            ++it;
        }
    }
    if (!removals_pending_) return;
    // Reset before the hooks, so a destroy asked for by one of them sets it again and is not
    // forgotten.
    removals_pending_ = false;

    // Hooks first, while every object is still whole; an on_destroy may destroy more.
    for (std::size_t i = 0; i < doomed_components_.size(); ++i)
        if (Component* c = doomed_components_[i].get()) teardown(*c);
    for (std::size_t i = 0; i < doomed_objects_.size(); ++i)
        if (Object* o = doomed_objects_[i].get()) teardown(*o);

    // The flags set by teardown reach whole subtrees, so descendants leave the lists along with
    // the object that was named.
    unlist_objects([](const Object* o) { return o->destroy_pending_; });
    unlist_components([](const Component* c) { return c->destroyed_ || c->object_->destroy_pending_; });
    std::erase_if(start_queue_, [](Component* c) { return c->destroyed_ || c->object_->destroy_pending_; });

    // Swapped out, so releasing a component, which runs its destructor, does not disturb the list
    // being walked. A component queued twice reads as null the second time.
    std::vector<Ref<Component>> components;
    components.swap(doomed_components_);
    for (auto& ref : components) {
        Component* c = ref.get();
        if (!c) continue;
        auto& list = c->object_->components_;
        std::erase_if(list, [c](const auto& owned) { return owned.get() == c; });
    }
    // When a parent and its child were both queued, freeing the parent frees the child as well;
    // the child's reference then reads empty and is skipped.
    std::vector<Ref<Object>> objects;
    objects.swap(doomed_objects_);
    for (auto& ref : objects)
        if (Object* o = ref.get()) free_removed(*o);
}

// Ownership lies with the parent for a child and with the scene for a root. Letting go of the
// object there also frees its components and everything below it.
void World::free_removed(Object& object) {
    if (object.parent_) {
        object.parent_->release_child(&object);
        return;
    }
    if (!object.scene_) return;
    auto& roots = object.scene_->roots_;
    std::erase_if(roots, [&object](const auto& r) { return r.get() == &object; });
}

// ---------------------------------------------------------------------------------------------
// Scenes

Scene& World::create_empty_scene(std::string name, int build_index) {
    // Inside a frame this would free objects whose hooks may be running, so it is refused as long
    // as there is a scene to keep. With none, as when create_object needs one for a root, it goes
    // ahead.
    if (in_frame_ && active_scene_) {
        log_error("an empty scene '{}' cannot replace the scenes from inside a frame; '{}' stays", name,
                  active_scene_->name());
        return *active_scene_;
    }
    unload_scenes();
    auto scene = std::make_unique<Scene>(std::move(name), build_index);
    Scene& ref = *scene;
    ref.installed_ = true;
    scenes_.push_back(std::move(scene));
    active_scene_ = &ref;
    return ref;
}

// Only records the request; step() carries it out after the frame's removals. A later request in
// the same frame replaces an earlier one.
void World::load_scene(int build_index) {
    if (build_index < 0 || static_cast<std::size_t>(build_index) >= build_scenes_.size()) {
        log_error("no scene with build index {} ({} scenes are built)", build_index, build_scenes_.size());
        return;
    }
    pending_load_ = SceneRequest{build_index, build_scenes_[static_cast<std::size_t>(build_index)]};
}

// A name missing from the build list keeps index -1 and is still passed on; whether it can be
// loaded is left to the scene builder.
void World::load_scene(std::string_view name) {
    SceneRequest request{-1, std::string(name)};
    for (std::size_t i = 0; i < build_scenes_.size(); ++i)
        if (build_scenes_[i] == name) request.build_index = static_cast<int>(i);
    pending_load_ = std::move(request);
}

void World::perform_pending_load() {
    if (!pending_load_) return;
    SceneRequest request = std::move(*pending_load_);
    // Emptied before the load runs, so a load requested by an awake in the new scene is kept for
    // the next frame and not wiped out afterwards. A failure is remembered in failed_load_ until a
    // load requested this way succeeds.
    pending_load_.reset();
    if (replace_scenes(request))
        failed_load_.reset();
    else
        failed_load_ = std::move(request);
}

// The scene is handed to the builder uninstalled, so making its objects runs no lifecycle. If the
// builder returns false, the caller drops `out` and the half-built scene with it.
bool World::build_scene(const SceneRequest& request, std::unique_ptr<Scene>& out) {
    if (!scene_builder_) {
        log_error("no scene builder is set; scene '{}' cannot load", request.name);
        return false;
    }
    out = std::make_unique<Scene>(request.name, request.build_index);
    return scene_builder_(*this, *out, request);
}

// For use between frames. It replaces the scenes before returning, which inside a step would pull
// objects out from under the running pass.
bool World::load_scene_now(const SceneRequest& request) {
    if (in_frame_) {
        log_error("scene '{}' cannot load at once from inside a frame; request it with load_scene", request.name);
        return false;
    }
    return replace_scenes(request);
}

bool World::replace_scenes(const SceneRequest& request) {
    std::unique_ptr<Scene> scene;
    // Built aside first, so a scene file that fails leaves the running scene as it was.
    if (!build_scene(request, scene)) {
        log_error("scene '{}' did not load; the current scene stays", request.name);
        return false;
    }
    // Services hear of the change while the old scene is still whole, and only after the new one
    // has been built, so a failed build does not disturb them.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->before_scene_unload();
    unload_scenes();
    install_scene(std::move(scene));
    return true;
}

void World::unload_scenes() {
    // A hold is the held scene's own: the next scene starts playing.
    play_held_ = false;
    // Index loops throughout: an on_destroy may make objects and components, and those made in a
    // scene that is going away go with it rather than outlive the scene that owns them.
    auto unloading = [this](const Scene* scene) {
        return std::any_of(scenes_.begin(), scenes_.end(), [scene](const auto& s) { return s.get() == scene; });
    };
    for (std::size_t s = 0; s < scenes_.size(); ++s)
        for (std::size_t i = 0; i < scenes_[s]->roots_.size(); ++i) teardown(*scenes_[s]->roots_[i]);
    // Repeats until a full pass finds nothing left, because a hook may make an object under a
    // parent already torn down, or add a component to one. The root loops above would miss both.
    for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            Object* o = objects_[i];
            if (o->destroy_pending_ || !unloading(o->scene_)) continue;
            teardown(*o);
            more = true;
        }
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i];
            if (c->destroyed_ || !c->object_->destroy_pending_ || !unloading(c->object_->scene_)) continue;
            teardown(*c);
            more = true;
        }
    }
    // The lists are cleaned before scenes_.clear() frees the objects, because these tests still
    // read each object's scene. Persistent objects belong to another scene and stay listed.
    unlist_objects([&](const Object* o) { return unloading(o->scene_); });
    unlist_components([&](const Component* c) { return c->destroyed_ || unloading(c->object_->scene_); });
    std::erase_if(start_queue_, [&](Component* c) { return c->destroyed_ || unloading(c->object_->scene_); });
    std::erase_if(delayed_destroys_, [&](const DelayedDestroy& d) { return !d.object || unloading(d.object->scene_); });
    scenes_.clear();
    active_scene_ = nullptr;
    // Destroys asked for elsewhere (a persistent object) still happen at the end of their frame; the
    // entries for objects that went with the scenes now read empty.
    std::erase_if(doomed_objects_, [](const Ref<Object>& r) { return !r; });
    std::erase_if(doomed_components_, [](const Ref<Component>& r) { return !r; });
}

void World::install_scene(std::unique_ptr<Scene> scene) {
    Scene& ref = *scene;
    ref.installed_ = true;
    scenes_.push_back(std::move(scene));
    active_scene_ = &ref;
    // Templates get their scene and their flag but are not registered, so lookups by tag and the
    // frame passes do not see them.
    for (auto& t : ref.templates_) {
        t->set_scene_recursive(&ref);
        t->set_template_recursive(true);
    }
    // All roots are registered before the first one wakes, so hooks in one tree run with the whole
    // scene already listed.
    for (auto& root : ref.roots_) {
        root->set_scene_recursive(&ref);
        register_tree(*root);
    }
    // Every awake and on_enable of the new scene runs before any of its starts. The roots are taken
    // first: an awake may move its own root out of the list (to persistence, under another object).
    std::vector<Object*> roots;
    roots.reserve(ref.roots_.size());
    for (const auto& root : ref.roots_) roots.push_back(root.get());
    // The parent is read at this point, not earlier: an awake of a previous root may have put this
    // one under another object, whose activity then decides whether it wakes.
    for (Object* root : roots)
        root->refresh_hierarchy_activity(root->parent_ ? root->parent_->active_in_hierarchy_ : true);
}

}  // namespace ho
