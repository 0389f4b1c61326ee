#pragma once
// Scene changes for buttons and delayed calls: "SceneSwitch.load_index" 1 takes the player to the
// level. The load happens at the end of the frame, as every requested load does.

#include "platform/core/component.h"

#include <string>

namespace ho {

class Registry;

class SceneSwitch : public ComponentOf<SceneSwitch> {
public:
    void load_index(int build_index);
    void load_named(const std::string& name);
};

void register_scene_switch(Registry& registry);

}  // namespace ho
