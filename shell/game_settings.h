#pragma once
// The player's settings as the game uses them: each read within its range. A stored value outside
// the range (an old or edited store) is brought into it, said in one log line and stored so, so the
// next read finds it good and says nothing.

namespace ho {
class World;
}

namespace game {

enum class Quality { low = 0, medium = 1, high = 2 };

struct GameSettings {
    float sound = 1.0f;
    bool fullscreen = false;
    // High unless the player chose otherwise: a desktop's GPU carries the full picture.
    Quality quality = Quality::high;
    float camera_speed = 1.0f;
    bool camera_invert = false;

    static constexpr float min_camera_speed = 0.25f;
    static constexpr float max_camera_speed = 2.0f;
};

GameSettings read_game_settings(ho::World& world);

// The render block's samples and shadow map for a quality.
struct QualityLook {
    int msaa_samples;
    int shadow_map_size;
};
QualityLook look_of(Quality quality);
const char* quality_name(Quality quality);

}  // namespace game
