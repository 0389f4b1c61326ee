#include "platform/anim/animator.h"

#include "platform/core/registry.h"

namespace ho {

void Animator::set_bool(std::string_view name, bool value) {
    auto it = booleans_.find(name);
    if (it == booleans_.end())
        booleans_.emplace(std::string(name), value);
    else
        it->second = value;
}

bool Animator::get_bool(std::string_view name) const {
    auto it = booleans_.find(name);
    return it != booleans_.end() && it->second;
}

void register_animator(Registry& registry) { registry.add<Animator>("Animator"); }

}  // namespace ho
