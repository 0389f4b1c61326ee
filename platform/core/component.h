#pragma once
// Base of every behaviour. The world calls the lifecycle hooks in the order it owns (see world.h);
// a component runs only while it is enabled and its object is active in the hierarchy.

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace ho {

class Collider;
class Time;
class World;
struct ClassInfo;

class Component : public Lifetime {
public:
    Component() = default;
    // A copy belongs to no object yet and has run none of its lifecycle.
    Component(const Component& other) : Lifetime(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    Object& object() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    World& world() const { return object_->world(); }
    const Time& time() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const { return enabled_ && object_ && object_->active_in_hierarchy(); }
    bool started() const { return started_; }

    template <typename T>
    T* get_component() const {
        return object_->get_component<T>();
    }

    // Lifecycle
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // Trigger contacts, sent to the components of both objects.
    virtual void on_trigger_enter(Collider& other) {}
    virtual void on_trigger_stay(Collider& other) {}
    virtual void on_trigger_exit(Collider& other) {}

    // The app went to the background (true) or came back (false); sent on the main thread.
    virtual void on_application_pause(bool paused) {}
    // The window lost (false) or regained (true) the keyboard; sent on the main thread.
    virtual void on_application_focus(bool focused) {}

    // Delayed calls by operation name: run after `delay` seconds of scaled time even while the
    // object is inactive; they die with the component. The operation must be registered for the
    // component's class; an unknown name is reported when the call falls due.
    void invoke(std::string_view operation, float delay);
    void cancel_invoke(std::string_view operation);
    void cancel_invoke();
    bool is_invoking(std::string_view operation) const;

    // Timed routines run until they finish or the object is deactivated or destroyed.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();

    // The class this component is registered as, or null for an unregistered class.
    const ClassInfo* class_info() const;
    virtual std::unique_ptr<Component> clone() const = 0;

    // The per-frame hooks this class has bodies for. The world's passes visit only those, so a scene
    // full of static parts costs nothing per frame. A class that cannot tell is visited by all.
    enum FramePass : unsigned char { update_pass = 1, fixed_update_pass = 2, late_update_pass = 4 };
    virtual unsigned frame_passes() const { return update_pass | fixed_update_pass | late_update_pass; }

private:
    friend class Object;
    friend class World;

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool on_enable_sent_ = false;
    bool destroyed_ = false;
    bool queued_for_start_ = false;
};

// Gives a component class its copy for templates. `Base` lets one component derive from another.
template <typename Derived, typename Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    unsigned frame_passes() const override {
        // A subclass that inherits this instead of naming itself may add hooks Derived lacks.
        if (typeid(*this) != typeid(Derived)) return Component::frame_passes();
        // An override anywhere between Component and Derived names another class in the pointer's type.
        unsigned passes = 0;
        if constexpr (!std::is_same_v<decltype(&Derived::update), decltype(&Component::update)>)
            passes |= Component::update_pass;
        if constexpr (!std::is_same_v<decltype(&Derived::fixed_update), decltype(&Component::fixed_update)>)
            passes |= Component::fixed_update_pass;
        if constexpr (!std::is_same_v<decltype(&Derived::late_update), decltype(&Component::late_update)>)
            passes |= Component::late_update_pass;
        return passes;
    }
};

}  // namespace ho
