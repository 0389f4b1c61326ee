#pragma once
// The last pass of every frame: UI drawn over the scene on the 1280 × 720 reference canvas
// (origin top left, y down). The UI system registers its drawing here; anything else can put
// coloured shapes, an Image's fill or textured quads (glyphs of the font atlas) on screen too.

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/input/canvas_fit.h"

#include <functional>
#include <memory>
#include <vector>

namespace ho {

class Texture;

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool contains(const vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Collects what the UI passes draw; the renderer puts it on screen after the last pass, batch by
// batch in the order it was drawn, so later shapes cover earlier ones whatever their texture.
class UiCanvas {
public:
    struct Vertex {
        vec2 position;  // reference pixels
        vec4 color;
        // Into the batch's texture, v = 0 at its bottom row as for meshes; unused without one.
        vec2 uv{0.0f};
    };
    // A run of triangles drawn with one texture; null draws plain colour.
    struct Batch {
        std::shared_ptr<const Texture> texture;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    explicit UiCanvas(const CanvasFit& fit) : fit_(fit) {}

    const CanvasFit& fit() const { return fit_; }
    void fill_rect(const Rect& rect, const vec4& color);
    // Corners rounded by `radius` (kept to half the shorter side); 0 is a plain rectangle.
    void fill_rounded_rect(const Rect& rect, float radius, const vec4& color);
    void fill_triangle(const vec2& a, const vec2& b, const vec2& c, const vec4& color);
    // A quad of `texture` from `uv0` (top left corner) to `uv1` (bottom right), times `color`.
    void textured_quad(const Rect& rect, const vec2& uv0, const vec2& uv1, const vec4& color,
                       const std::shared_ptr<const Texture>& texture);

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Batch>& batches() const { return batches_; }
    void clear() {
        vertices_.clear();
        batches_.clear();
    }

private:
    void push(const Vertex& v, const std::shared_ptr<const Texture>& texture);

    CanvasFit fit_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
};

class UiLayer : public Subsystem {
public:
    using Pass = std::function<void(UiCanvas&)>;

    explicit UiLayer(World&) {}

    // Passes run in ascending `order`, equal orders in the order they were added. The id removes it.
    int add(Pass pass, int order = 0);
    void remove(int id);
    void run(UiCanvas& canvas) const;
    bool empty() const { return passes_.empty(); }

private:
    struct Entry {
        int id;
        int order;
        Pass pass;
    };
    std::vector<Entry> passes_;
    int next_id_ = 1;
};

}  // namespace ho
