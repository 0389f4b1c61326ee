/*
 * Checks the typed keys over the preference store: what an absent key reads as, the text each is
 * stored under, and the type listed for it.
 */
#include "shell/saved_progress.h"

#include "platform/core/world.h"
#include "platform/prefs/prefs_service.h"

#include <gtest/gtest.h>

namespace {

// A get without a fallback reads zero when the key is absent; one given a fallback, as for
// watergain, returns that instead.
TEST(SavedProgress, AbsentKeysReadZeroAndWatergainItsDefault) {
    ho::World world;
    auto progress = game::progress(world);
    EXPECT_EQ(progress.get(game::keys::coins), 0);
    EXPECT_EQ(progress.get(game::keys::Screen_on), 0);
    EXPECT_EQ(progress.get(game::keys::unlock(3)), 0);
    EXPECT_FLOAT_EQ(progress.get(game::keys::health), 0.0f);
    EXPECT_FLOAT_EQ(progress.get(game::keys::watergain, 0.75f), 0.75f);
}

// Writes through the typed keys and reads back through the plain store by name, so a renamed key,
// which would lose players' saved values, fails here.
TEST(SavedProgress, KeysAreWrittenUnderTheirOwnText) {
    ho::World world;
    auto progress = game::progress(world);
    progress.set(game::keys::unlock(2), 1);
    progress.set(game::keys::health, 104.0f);
    progress.set(game::keys::coins, 70);
    auto& store = ho::prefs(world);
    EXPECT_EQ(store.get_int("unlock2"), 1);
    EXPECT_FLOAT_EQ(store.get_float("health"), 104.0f);
    EXPECT_EQ(store.get_int("coins"), 70);
    // Never written in this test, so the caller's fallback comes back.
    EXPECT_FLOAT_EQ(progress.get(game::keys::watergain, 0.3f), 0.3f);
}

TEST(SavedProgress, EveryKeyIsListedWithItsType) {
    const std::pair<const char*, game::KeyType> expected[] = {
        {"coins", game::KeyType::integer},   {"levelclear", game::KeyType::integer},
        {"levelload", game::KeyType::integer}, {"unlock1", game::KeyType::integer},
        {"unlock4", game::KeyType::integer}, {"selectedsquirrel", game::KeyType::integer},
        {"music", game::KeyType::real},      {"Screen_on", game::KeyType::integer},
        {"Nuts", game::KeyType::integer},    {"health", game::KeyType::real},
        {"watergain", game::KeyType::real},  {"sound", game::KeyType::real},
    };
    for (const auto& [key, type] : expected) {
        auto found = game::key_type(key);
        ASSERT_TRUE(found.has_value()) << key;
        EXPECT_EQ(*found, type) << key;
    }
    // Numbered unlock keys do not begin at zero, and the lookup minds upper and lower case.
    EXPECT_FALSE(game::key_type("unlock0").has_value());
    EXPECT_FALSE(game::key_type("Coins").has_value());
}

}  // namespace
