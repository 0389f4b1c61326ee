#pragma once
// How the world looks apart from its objects: fog, ambient light, the sky and the sun's shadow
// reach. One set per world, as a service; a scene sets it through a SceneLighting component.

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace ho {

enum class FogMode { linear, exponential, exponential_squared };

struct RenderEnvironment {
    bool fog = false;
    FogMode fog_mode = FogMode::exponential_squared;
    vec4 fog_color{0.78f, 0.82f, 0.80f, 1.0f};
    float fog_density = 0.02f;  // exponential modes
    float fog_start = 20.0f;    // linear mode: no fog before, full fog after the end
    float fog_end = 120.0f;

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

class RenderSettings : public Subsystem, public RenderEnvironment {
public:
    explicit RenderSettings(World&) {}
    void assign(const RenderEnvironment& environment) { static_cast<RenderEnvironment&>(*this) = environment; }
    const RenderEnvironment& environment() const { return *this; }
};

// What the fog leaves of a colour seen at `distance`: 1 is untouched, 0 is all fog colour. The
// shader works the same sum; this is the reference for tools and tests.
float fog_visibility(const RenderEnvironment& environment, float distance);

}  // namespace ho
