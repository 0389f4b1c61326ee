#pragma once
// Points the player at a level's target. The marker is a UI object under a Canvas; its Image (or
// the one named as `icon`) and children are drawn over the target while the target is in front
// of the camera and on screen, centred on it. Otherwise an arrow sits at the screen's edge, on the
// side the target is, turned toward it; a target behind the camera counts as on the side it is
// off to. The level shows and hides the marker's object; the marker does the rest each frame.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/input/canvas_fit.h"

#include <optional>
#include <vector>

namespace ho {

class Camera;
class Image;
class Registry;

struct MarkerPlacement {
    bool shown = false;      // there is a target to point at
    bool on_screen = false;  // the icon over the target, else the arrow at the edge
    vec2 point{0.0f};        // reference pixels: the target's point, or the arrow's centre
    float angle = 0.0f;      // the arrow's heading, radians, 0 to the right, growing clockwise (y down)
    // The chosen target's own colour (`target_colors`), for the icon and the arrow alike.
    std::optional<vec4> color;
};

class WaypointMarker : public ComponentOf<WaypointMarker> {
public:
    Ref<Object> target;
    // With no `target`: the first of these that is active, so one marker serves a scene whose
    // goals are switched on and off (one level's goal at a time).
    std::vector<Ref<Object>> targets;
    // The colour the marker takes for the entry of `targets` at the same index, icon and arrow; an
    // entry past the end keeps the marker's own colours. One marker serves goals told apart by colour.
    std::vector<vec4> target_colors;
    Ref<Image> icon;                    // the Image on the marker's object when not set
    vec3 world_offset{0.0f, 1.0f, 0.0f};  // above the target's origin, metres
    vec4 arrow_color{1.0f, 0.85f, 0.2f, 1.0f};
    float arrow_size = 56.0f;   // reference pixels
    float edge_margin = 48.0f;  // the arrow's centre from the screen's edge, reference pixels
    // Off: nothing is drawn while the target is off screen (a bar floating over a creature).
    bool edge_arrow = true;
    // Parts of the screen the HUD keeps for itself (its bars and counters), each x, y, width and
    // height in reference pixels from the top left: the marker is moved out of them the shortest way
    // that stays on screen, so it never covers them.
    std::vector<vec4> keep_clear;

    // What the marker points at now, or null.
    const Object* current_target() const;
    // Where the marker goes for `camera` on a window fitted by `fit`.
    MarkerPlacement place(const Camera& camera, const CanvasFit& fit) const;

private:
    vec2 clear_of_hud(vec2 point) const;
    // The index in `targets` of the one pointed at, or -1 (no target, or `target` itself).
    int current_index() const;
};

void register_waypoint_marker(Registry& registry);

}  // namespace ho
