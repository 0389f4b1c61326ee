/*
 * Turns UI shapes into triangles, grouped into runs that share a texture, and keeps the ordered
 * list of passes that draw them. Shapes of every kind end in push, so the vertex list and the
 * batch list stay in step. Running the layer hands one canvas to its passes in turn, and their
 * triangles pile up there in call order.
 */
#include "platform/render/ui_layer.h"

#include "platform/render/ui_icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ho {

void UiCanvas::push(const Vertex& v, const std::shared_ptr<const Texture>& texture) {
    // Only the last batch can grow: plain, textured, plain makes three batches, since merging the
    // two plain ones would change what covers what. The start index is read before the vertex goes
    // in, so it points at that vertex.
    if (batches_.empty() || batches_.back().texture != texture) batches_.push_back({texture, vertices_.size(), 0});
    vertices_.push_back(v);
    ++batches_.back().count;
}

void UiCanvas::fill_rect(const Rect& r, const vec4& color) {
    if (r.width <= 0.0f || r.height <= 0.0f || color.a <= 0.0f) return;
    const vec2 a{r.x, r.y}, b{r.x + r.width, r.y}, c{r.x + r.width, r.y + r.height}, d{r.x, r.y + r.height};
    for (const vec2& p : {a, b, c, a, c, d}) push({p, color}, nullptr);
}

void UiCanvas::fill_triangle(const vec2& a, const vec2& b, const vec2& c, const vec4& color) {
    if (color.a <= 0.0f) return;
    for (const vec2& p : {a, b, c}) push({p, color}, nullptr);
}

void UiCanvas::fill_rounded_rect(const Rect& r, float radius, const vec4& color) {
    // A 100 × 20 bar asked for radius 30 gets 10. A negative side makes the radius negative, and
    // fill_rect then drops the shape.
    radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
    if (radius < 0.5f) {
        fill_rect(r, color);
        return;
    }
    if (r.width <= 0.0f || r.height <= 0.0f || color.a <= 0.0f) return;
    // A cross of two rectangles and a quarter disc in each corner.
    fill_rect({r.x + radius, r.y, r.width - 2.0f * radius, r.height}, color);
    // The side strips stop short of the corners, so no pieces overlap and a translucent colour is
    // not blended twice.
    fill_rect({r.x, r.y + radius, radius, r.height - 2.0f * radius}, color);
    fill_rect({r.x + r.width - radius, r.y + radius, radius, r.height - 2.0f * radius}, color);
    // Radius 10 gives 5 triangles a corner; radius 4 is raised to 3 and radius 40 cut to 12.
    const int steps = std::clamp(static_cast<int>(radius * 0.5f), 3, 12);
    // Same order as the start angles below: each corner's arc begins a quarter turn after the one
    // before.
    const vec2 centers[4] = {{r.x + radius, r.y + radius},
                             {r.x + r.width - radius, r.y + radius},
                             {r.x + r.width - radius, r.y + r.height - radius},
                             {r.x + radius, r.y + r.height - radius}};
    constexpr float quarter = std::numbers::pi_v<float> * 0.5f;
    for (int corner = 0; corner < 4; ++corner) {
        // Top left starts pointing left (angle pi), then clockwise on a y-down screen.
        const float start = std::numbers::pi_v<float> + quarter * static_cast<float>(corner);
        for (int i = 0; i < steps; ++i) {
            const float a0 = start + quarter * static_cast<float>(i) / static_cast<float>(steps);
            const float a1 = start + quarter * static_cast<float>(i + 1) / static_cast<float>(steps);
            fill_triangle(centers[corner], centers[corner] + radius * vec2(std::cos(a0), std::sin(a0)),
                          centers[corner] + radius * vec2(std::cos(a1), std::sin(a1)), color);
        }
    }
}

void UiCanvas::textured_quad(const Rect& r, const vec2& uv0, const vec2& uv1, const vec4& color,
                             const std::shared_ptr<const Texture>& texture) {
    if (r.width <= 0.0f || r.height <= 0.0f || color.a <= 0.0f) return;
    // With v = 0 at the bottom row, a whole upright image has uv0 = (0, 1) and uv1 = (1, 0).
    const Vertex a{{r.x, r.y}, color, uv0}, b{{r.x + r.width, r.y}, color, {uv1.x, uv0.y}},
        c{{r.x + r.width, r.y + r.height}, color, uv1}, d{{r.x, r.y + r.height}, color, {uv0.x, uv1.y}};
    for (const Vertex& v : {a, b, c, a, c, d}) push(v, texture);
}

int UiLayer::add(Pass pass, int order) {
    const int id = next_id_++;
    Entry entry{id, order, std::move(pass)};
    // Finds the first entry with a greater order: adding order 0 to 0, 0, 5 inserts at index 2,
    // behind its equals.
    auto at = std::upper_bound(passes_.begin(), passes_.end(), order,
                               [](int o, const Entry& e) { return o < e.order; });
    passes_.insert(at, std::move(entry));
    return id;
}

void UiLayer::remove(int id) {
    std::erase_if(passes_, [id](const Entry& e) { return e.id == id; });
}

void UiLayer::run(UiCanvas& canvas) const {
    // A pass may add or remove passes; it takes effect from the next frame.
    const std::vector<Entry> passes = passes_;
    // A pass removed by an earlier one still runs from the copy, so what its function refers to
    // must live until the loop ends.
    for (const Entry& e : passes)
        if (e.pass) e.pass(canvas);
}

}  // namespace ho
