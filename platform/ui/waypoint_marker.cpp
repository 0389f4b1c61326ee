/*
 * Chooses the object a marker points at and works out where the marker goes. The goal's position
 * is projected through the camera: inside the view it gives the icon's point, otherwise a
 * direction from the window's centre is followed to the edge for the arrow. Both are worked out in
 * window pixels, turned into reference pixels and then moved off the HUD's boxes.
 */
#include "platform/ui/waypoint_marker.h"

#include "platform/core/registry.h"
#include "platform/render/render_components.h"
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace ho {

int WaypointMarker::current_index() const {
    // -1 does not mean there is nothing to point at: `target` wins over the list, active or not,
    // and takes no entry from `target_colors`.
    if (target.get()) return -1;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (const Object* goal = targets[i].get(); goal && goal->active_in_hierarchy()) return static_cast<int>(i);
    return -1;
}

const Object* WaypointMarker::current_target() const {
    if (const Object* goal = target.get()) return goal;
    const int i = current_index();
    return i >= 0 ? targets[static_cast<std::size_t>(i)].get() : nullptr;
}

MarkerPlacement WaypointMarker::place(const Camera& camera, const CanvasFit& fit) const {
    MarkerPlacement out;
    const Object* goal = current_target();
    if (!goal) return out;
    out.shown = true;
    if (const int i = current_index(); i >= 0 && static_cast<std::size_t>(i) < target_colors.size())
        out.color = target_colors[static_cast<std::size_t>(i)];
    // The window the camera draws into, in window pixels; the canvas is fitted inside it.
    const float scale = fit.scale > 0.0f ? fit.scale : 1.0f;
    // The offset is the empty border on each side, so it counts twice: scale 1.5 with offset (0,
    // 60) gives a 1920 × 1200 window.
    const float width = CanvasFit::reference_width * scale + 2.0f * fit.offset.x;
    const float height = CanvasFit::reference_height * scale + 2.0f * fit.offset.y;
    const float aspect = width / height;
    const vec3 point = goal->transform().position() + world_offset;

    const vec3 viewport = camera.world_to_viewport(point, aspect);
    // The depth test is needed as well, since a point behind the camera can also divide into the 0
    // to 1 range.
    if (viewport.z > camera.near_clip && viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f &&
        viewport.y <= 1.0f) {
        out.on_screen = true;
        out.point = clear_of_hud(fit.to_reference({viewport.x * width, (1.0f - viewport.y) * height}));
        return out;
    }

    // Clip space before the divide keeps the side right for a point behind the camera, where the
    // divide would mirror it.
    const vec4 clip = camera.projection_matrix(aspect) * camera.view_matrix() * vec4(point, 1.0f);
    // Scaling by half the window makes this a direction in pixels. In a 1280 × 720 window equal
    // clip x and y give (640, -360), about 29 degrees up instead of 45.
    vec2 direction{clip.x * width * 0.5f, -clip.y * height * 0.5f};
    if (glm::length(direction) < 1e-6f) direction = {0.0f, 1.0f};  // straight behind: point down
    direction = glm::normalize(direction);
    out.angle = std::atan2(direction.y, direction.x);

    const vec2 center{width * 0.5f, height * 0.5f};
    const float margin = edge_margin * scale;
    const vec2 half{std::max(1.0f, center.x - margin), std::max(1.0f, center.y - margin)};
    // The nearer edge along the direction wins. In a 1280 × 720 window at scale 1 with margin 48,
    // half is (592, 312); direction (0.8, 0.6) gives 740 and 520, so the arrow sits at (1056,
    // 672). An axis near zero is skipped to avoid a huge or infinite quotient.
    float reach = 1e9f;
    if (std::abs(direction.x) > 1e-6f) reach = std::min(reach, half.x / std::abs(direction.x));
    if (std::abs(direction.y) > 1e-6f) reach = std::min(reach, half.y / std::abs(direction.y));
    out.point = clear_of_hud(fit.to_reference(center + direction * reach));
    return out;
}

vec2 WaypointMarker::clear_of_hud(vec2 point) const {
    const float r = arrow_size * 0.5f;
    const vec2 low{r, r};
    const vec2 high{CanvasFit::reference_width - r, CanvasFit::reference_height - r};
    // Each box is grown by half the arrow, so the whole arrow clears it. With size 56, box (0, 0,
    // 200, 60) and point (180, 48), left and up lead off screen, right costs 48 and down 40, so
    // the point becomes (180, 88). With no way out on screen it stays put.
    for (const vec4& box : keep_clear) {
        const float left = box.x - r, top = box.y - r, right = box.x + box.z + r, bottom = box.y + box.w + r;
        if (point.x <= left || point.x >= right || point.y <= top || point.y >= bottom) continue;
        // The four ways out, the shortest first among those that stay on screen.
        const std::pair<float, vec2> ways[] = {{point.x - left, {left, point.y}},
                                              {right - point.x, {right, point.y}},
                                              {point.y - top, {point.x, top}},
                                              {bottom - point.y, {point.x, bottom}}};
        float best = 1e9f;
        vec2 moved = point;
        for (const auto& [cost, to] : ways) {
            const bool on_screen = to.x >= low.x && to.x <= high.x && to.y >= low.y && to.y <= high.y;
            if (on_screen && cost < best) {
                best = cost;
                moved = to;
            }
        }
        point = moved;
    }
    return point;
}

void register_waypoint_marker(Registry& registry) {
    registry.add<WaypointMarker>("WaypointMarker")
        .field("target", &WaypointMarker::target)
        .field("targets", &WaypointMarker::targets)
        .field("target_colors", &WaypointMarker::target_colors)
        .field("icon", &WaypointMarker::icon)
        .field("world_offset", &WaypointMarker::world_offset)
        .field("arrow_color", &WaypointMarker::arrow_color)
        .field("arrow_size", &WaypointMarker::arrow_size)
        .field("edge_margin", &WaypointMarker::edge_margin)
        .field("edge_arrow", &WaypointMarker::edge_arrow)
        .field("keep_clear", &WaypointMarker::keep_clear);
}

}  // namespace ho
