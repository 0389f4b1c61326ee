#pragma once
// The game's sound, as one service: it hears the frame once every update has run and plays what
// happened. It keeps the listener at the camera, the music and effects channels at the player's
// "music" and "sound" volumes, the music by moment, the woodland's ambience, the squirrel's and the
// creatures' sounds, and the level's stings and last ten seconds. It only reads the game: no rule
// of the game changes for what it hears.

#include "platform/core/world.h"
#include "sound/ambience.h"
#include "sound/creature_sounds.h"
#include "sound/music.h"
#include "sound/river.h"
#include "sound/squirrel_sounds.h"

#include <filesystem>

namespace game {

class SoundDirector : public ho::Subsystem {
public:
    explicit SoundDirector(ho::World& world) : world_(&world) {}

    // After the frame's updates and before its sound is mixed (the mixer is a later service).
    void draw() override;
    void before_scene_unload() override;

    const Music& music() const { return music_; }
    const Ambience& ambience() const { return ambience_; }
    const SquirrelSounds& squirrel() const { return squirrel_; }

    // The effects volume under "sound" reads 1 when absent.
    static constexpr float default_sound_volume = 1.0f;
    static constexpr float sting_volume = 0.8f;
    static constexpr float tick_volume = 0.6f;
    static constexpr float countdown_from = 10.0f;

private:
    void set_volumes(ho::Mixer& mixer);
    void place_listener(ho::Mixer& mixer);
    void hear_level_screen(Cues& cues);

    ho::World* world_;
    Music music_;
    Ambience ambience_;
    River river_;
    SquirrelSounds squirrel_;
    CreatureSounds creatures_;
    bool surveyed_ = false;
    int panel_ = -1;
    int last_tick_ = -1;
};

// Makes the game's sound at start-up: the clips (from sound files under `content_dir`/sounds, or
// made by code), made ahead on a thread while the first scene loads, and the director before the
// mixer, so a frame's sounds are mixed in that same frame.
void install_sound(ho::World& world, const std::filesystem::path& content_dir);

}  // namespace game
