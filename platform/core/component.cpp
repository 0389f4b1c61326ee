/*
 * Passes a component's requests on to the world of its object, which holds the delayed calls and
 * routines; the component itself keeps only its flags and the object pointer.
 */
#include "platform/core/component.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

#include <typeindex>

namespace ho {

const Time& Component::time() const { return object_->world().time(); }

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is stored before the world is told, so the world sees the new value. While the
    // object is not live, only the flag changes.
    if (object_ && object_->live()) object_->world().component_enabled_changed(*this);
}

// A component not yet attached has no world to keep its calls and routines: asking is reported, and
// there is nothing to cancel or stop.
void Component::invoke(std::string_view operation, float delay) {
    if (!object_) {
        log_error("'{}' cannot be called later: the component is on no object", operation);
        return;
    }
    world().schedule_call(*this, operation, delay);
}

void Component::cancel_invoke(std::string_view operation) {
    if (object_) world().cancel_calls(*this, operation);
}

void Component::cancel_invoke() {
    if (object_) world().cancel_calls(*this, std::nullopt);
}

// A component on no object answers false.
bool Component::is_invoking(std::string_view operation) const { return object_ && world().has_call(*this, operation); }

RoutineId Component::start_routine(Routine routine) {
    if (!object_) {
        log_error("a routine cannot start: the component is on no object");
        return {};
    }
    return world().start_routine(*this, std::move(routine));
}

void Component::stop_routine(RoutineId id) {
    if (object_) world().stop_routine(*this, id);
}

void Component::stop_all_routines() {
    if (object_) world().stop_routines(*this);
}

// typeid of a polymorphic object gives its most derived class, so a subclass not registered itself
// yields null even when its base is registered.
const ClassInfo* Component::class_info() const { return Registry::global().find(std::type_index(typeid(*this))); }

}  // namespace ho
