#include "platform/content/content_components.h"

#include "platform/content/scene_switch.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/anim/animator.h"

namespace ho {

void register_content_components(Registry& registry) {
    register_scene_switch(registry);
    register_button(registry);
    register_image(registry);
    register_text(registry);
    register_animator(registry);
}

}  // namespace ho
