#include "platform/core/component.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"

#include <typeindex>

namespace ho {

const Time& Component::time() const { return object_->world().time(); }

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_ && object_->live()) object_->world().component_enabled_changed(*this);
}

void Component::invoke(std::string_view operation, float delay) { world().schedule_call(*this, operation, delay); }

void Component::cancel_invoke(std::string_view operation) { world().cancel_calls(*this, operation); }

void Component::cancel_invoke() { world().cancel_calls(*this, std::nullopt); }

bool Component::is_invoking(std::string_view operation) const { return world().has_call(*this, operation); }

RoutineId Component::start_routine(Routine routine) { return world().start_routine(*this, std::move(routine)); }

void Component::stop_routine(RoutineId id) { world().stop_routine(*this, id); }

void Component::stop_all_routines() { world().stop_routines(*this); }

const ClassInfo* Component::class_info() const { return Registry::global().find(std::type_index(typeid(*this))); }

}  // namespace ho
