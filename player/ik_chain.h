#pragma once
// A leg of the squirrel's leg rig. The rig's solver is not part of the game; the locomotion reads only
// where each foot is.

#include "platform/core/component.h"
#include "platform/core/registry.h"

namespace game {

class IKChain : public ho::ComponentOf<IKChain> {
public:
    // The foot at the end of the chain.
    ho::Ref<ho::Object> endEffector;
};

inline void register_ik_chain(ho::Registry& registry) {
    registry.add<IKChain>("IKChain").field("endEffector", &IKChain::endEffector);
}

}  // namespace game
