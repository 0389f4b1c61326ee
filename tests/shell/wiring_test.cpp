// The require_ lookups: what they log when something is missing, and how often.

#include "shell/wiring.h"

#include "platform/core/world.h"

#include <gtest/gtest.h>

namespace {

using game::wiring::Player;

TEST(Wiring, AMissingThingIsOneLinePerSceneHoweverOftenItIsLookedFor) {
    ho::World world;
    world.create_empty_scene("level");
    ho::Object* holder = world.create_object("Holder");
    ho::Ref<ho::Object> unset;
    ho::LogCapture log;
    // Sixty frames of a director that has lost its player, as after the squirrel dies.
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_EQ(game::require_one<Player>(world, "level1"), nullptr);
        EXPECT_EQ(game::require_on_object<Player>(holder, "level1"), nullptr);
        EXPECT_EQ(game::require_on_object<Player>(nullptr, "level1"), nullptr);
        EXPECT_EQ(game::require_ref(unset, "level1", "Player"), nullptr);
        world.step(1.0 / 60.0);
    }
    // Readable class names, not the compiler's.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "level1: no active Player in the scene",
                               "level1: 'Holder' has no Player",
                               "level1: no object to find a Player on",
                               "level1: 'Player' is not set",
                           }));

    // The next scene is told again, once.
    world.create_empty_scene("level");
    log.clear();
    for (int frame = 0; frame < 10; ++frame) game::require_one<Player>(world, "level1");
    EXPECT_EQ(log.count("level1: no active Player in the scene"), 1u);
    EXPECT_EQ(log.errors(), 1u);
}

TEST(Wiring, TypeNamesReadAsWritten) {
    EXPECT_EQ(game::readable_type_name(typeid(game::wiring::Player)), "Player");
    EXPECT_EQ(game::readable_type_name(typeid(game::wiring::Play_Screen)), "Play_Screen");
    EXPECT_EQ(game::readable_type_name(typeid(int)), "int");
}

}  // namespace
