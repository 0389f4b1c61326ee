/*
 * Hands scene changes requested by operation name to the world of the object this component sits
 * on, so it must be attached before either call.
 */
#include "platform/content/scene_switch.h"

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace ho {

void SceneSwitch::load_index(int build_index) { world().load_scene(build_index); }

void SceneSwitch::load_named(const std::string& name) { world().load_scene(name); }

void register_scene_switch(Registry& registry) {
    registry.add<SceneSwitch>("SceneSwitch")
        .op("load_index", &SceneSwitch::load_index)
        .op("load_named", &SceneSwitch::load_named);
}

}  // namespace ho
