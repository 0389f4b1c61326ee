/*
 * Passes one registry to the scene switch, UI and animator registration functions in turn and
 * keeps nothing itself.
 */
#include "platform/content/content_components.h"

#include "platform/content/scene_switch.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_components.h"
#include "platform/anim/animator.h"

namespace ho {

void register_content_components(Registry& registry) {
    register_scene_switch(registry);
    register_ui_components(registry);
    register_animator(registry);
}

}  // namespace ho
