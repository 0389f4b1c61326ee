/*
 * Tints every mesh renderer under an object for a short time and then puts the saved colours back.
 * flash_bitten finds or adds the effect and starts it, update counts the time down, and both its
 * end and a disable go through restore.
 */
#include "shell/bite_flash.h"

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/render/render_components.h"

namespace game {

void BiteFlash::flash() {
    // Colours are saved only when no flash is running; a second bite would otherwise save the
    // tint, green 0.35 for 1.0, as the model's own.
    if (!flashing()) {
        parts_.clear();
        std::vector<ho::MeshRenderer*> renderers;
        object().get_components_in_children<ho::MeshRenderer>(renderers);
        for (ho::MeshRenderer* r : renderers) parts_.push_back({ho::Ref<ho::MeshRenderer>(r), r->color});
    }
    // Tinting from the saved colour keeps repeated bites from darkening the model further.
    for (Part& part : parts_)
        if (ho::MeshRenderer* r = part.renderer.get()) r->color = part.color * tint;
    left_ = seconds;
}

void BiteFlash::update() {
    if (!flashing()) return;
    left_ -= time().delta_time();
    if (!flashing()) restore();
}

// A creature switched off mid-flash (its death) keeps its own colours for the dead body's copy.
void BiteFlash::on_disable() {
    if (flashing()) restore();
}

void BiteFlash::restore() {
    left_ = 0.0f;
    for (Part& part : parts_)
        if (ho::MeshRenderer* r = part.renderer.get()) r->color = part.color;
    parts_.clear();
}

void flash_bitten(ho::Object& bitten) {
    if (!bitten.active_in_hierarchy()) return;
    auto* effect = bitten.get_component<BiteFlash>();
    if (!effect) effect = bitten.add_component<BiteFlash>();
    effect->flash();
}

}  // namespace game
