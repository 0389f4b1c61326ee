#pragma once
// The last pass of every frame: UI drawn over the scene on the 1280 × 720 reference canvas
// (origin top left, y down). The UI system registers its drawing here; until it exists, anything
// can put coloured rectangles or an Image's fill on screen.

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/render/canvas_fit.h"

#include <functional>
#include <vector>

namespace ho {

class Image;

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Collects what the UI passes draw; the renderer puts it on screen after the last pass.
class UiCanvas {
public:
    struct Vertex {
        vec2 position;  // reference pixels
        vec4 color;
    };

    explicit UiCanvas(const CanvasFit& fit) : fit_(fit) {}

    const CanvasFit& fit() const { return fit_; }
    void fill_rect(const Rect& rect, const vec4& color);
    // The image's colour over `rect`, cut to its fill amount: from the left for a horizontal fill,
    // from the bottom for a vertical one.
    void draw_image(const Image& image, const Rect& rect);

    const std::vector<Vertex>& vertices() const { return vertices_; }
    void clear() { vertices_.clear(); }

private:
    CanvasFit fit_;
    std::vector<Vertex> vertices_;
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
