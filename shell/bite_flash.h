#pragma once
// A bite that lands shows on whoever took it: every part of its model flashes red for a moment and
// then takes its own colour back. Only the colour changes, so the fight itself (places, paths, the
// bars) is the same with or without it.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

#include <vector>

namespace ho {
class MeshRenderer;
class Object;
}  // namespace ho

namespace game {

class BiteFlash : public ho::ComponentOf<BiteFlash> {
public:
    static constexpr float seconds = 0.18f;
    static constexpr ho::vec4 tint{1.0f, 0.35f, 0.3f, 1.0f};

    // Starts the flash again from its brightest; the colours kept are those from before any flash.
    void flash();
    bool flashing() const { return left_ > 0.0f; }

    void update() override;
    void on_disable() override;

private:
    void restore();

    struct Part {
        ho::Ref<ho::MeshRenderer> renderer;
        ho::vec4 color;
    };
    std::vector<Part> parts_;
    float left_ = 0.0f;
};

// Flashes `bitten` (adding the effect to it the first time). Nothing happens to an object that is
// not in play.
void flash_bitten(ho::Object& bitten);

}  // namespace game
