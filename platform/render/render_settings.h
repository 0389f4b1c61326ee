#pragma once
// How the world looks apart from its objects: fog, ambient light, the sky and the sun's shadow
// reach. One set per world, as a service; a scene sets it through a SceneLighting component. Beside
// it, what the renderer asks of GL: samples, bands, the shadow map's size and depth.

#include "platform/core/math.h"
#include "platform/core/world.h"

#include <cstddef>

namespace ho {

enum class FogMode { linear, exponential, exponential_squared };

struct RenderEnvironment {
    bool fog = false;
    FogMode fog_mode = FogMode::exponential_squared;
    vec4 fog_color{0.78f, 0.82f, 0.80f, 1.0f};
    float fog_density = 0.02f;  // exponential modes
    float fog_start = 20.0f;    // linear mode: no fog before, full fog after the end
    float fog_end = 120.0f;

    // The sky's distance haze (exponential squared), apart from the fog: a scene's fog may come and go
    // (the water's does) while the haze stays.
    bool haze = false;
    vec4 haze_color{0.9f, 0.85f, 0.73f, 1.0f};
    float haze_density = 0.02f;

    // Light that reaches every face: `ambient_color` from above, `ambient_ground_color` from below,
    // blended by how much a face looks up.
    vec4 ambient_color{0.44f, 0.47f, 0.54f, 1.0f};
    vec4 ambient_ground_color{0.33f, 0.28f, 0.22f, 1.0f};

    // Drawn behind everything by cameras that clear to the sky.
    vec4 sky_horizon_color{0.93f, 0.86f, 0.74f, 1.0f};
    vec4 sky_zenith_color{0.42f, 0.62f, 0.86f, 1.0f};
    bool sun_disc = true;
    float sun_disc_size = 2.5f;  // angular radius in degrees

    // How far from the camera the sun's shadow reaches.
    float shadow_distance = 45.0f;
};

// What the renderer asks of GL for its pictures, taken when a renderer is made, so that each kind of
// device can choose: a phone's GPU has its samples almost for free, while a software rasteriser
// pays in memory for every sample and every texel.
struct RenderQuality {
    // Samples a pixel for smooth edges; 0 for none. The window's picture is drawn into a target of
    // the renderer's own and copied into the window, which so needs neither samples nor depth.
    int msaa_samples = 4;
    // Under a software rasteriser that target is a band of rows of about this many bytes (colour
    // and depth of every sample), drawn once for each band of the picture: the same picture as
    // drawn whole, in an eighth of the whole's 29 MB at 1280 x 720, and in no more of the
    // rasteriser's time (its work is the pixels'). A GPU draws the picture whole.
    std::size_t software_band_bytes = 4u << 20;
    // The sun's shadow map, texels a side, and bits of depth a texel (16 or 24). Its depth spans a
    // few hundred metres at most, which 16 bits cut into steps of millimetres: the level's pictures
    // are the same as with 24, within a handful of pixels, in half the memory.
    int shadow_map_size = 2048;
    int shadow_depth_bits = 16;
};

class Settings;

// The quality a settings file asks for under "render" ("msaa_samples", "software_band_bytes",
// "shadow_map_size", "shadow_depth_bits"), each missing one as `defaults` has it; a value out of its range is one warning line and the
// nearest it allows.
RenderQuality render_quality_from(const Settings& settings, const RenderQuality& defaults = {});

class RenderSettings : public Subsystem, public RenderEnvironment {
public:
    explicit RenderSettings(World&) {}
    void assign(const RenderEnvironment& environment) { static_cast<RenderEnvironment&>(*this) = environment; }
    const RenderEnvironment& environment() const { return *this; }

    // Not a scene's to set: SceneLighting assigns the environment only.
    RenderQuality quality;
};

// What the fog leaves of a colour seen at `distance`: 1 is untouched, 0 is all fog colour. The
// shader works the same sum; this is the reference for tools and tests.
float fog_visibility(const RenderEnvironment& environment, float distance);
// The same for the haze.
float haze_visibility(const RenderEnvironment& environment, float distance);

// A fog colour as the renderer shows it. Colours are read on the 0-1 scale, or on the 0-255 scale
// when any component is above 1 (so (160, 188, 221, 150) is a light blue); alpha is how far the fog
// can cover what lies in it: at alpha 150 of 255, at most about 59 %.
struct FogTint {
    vec3 color{0.0f};
    float strength = 1.0f;
};
FogTint fog_tint(const vec4& color);

}  // namespace ho
