#include "platform/render/ui_layer.h"

#include "platform/ui/image.h"

#include <algorithm>

namespace ho {

void UiCanvas::fill_rect(const Rect& r, const vec4& color) {
    if (r.width <= 0.0f || r.height <= 0.0f || color.a <= 0.0f) return;
    const vec2 a{r.x, r.y}, b{r.x + r.width, r.y}, c{r.x + r.width, r.y + r.height}, d{r.x, r.y + r.height};
    for (const vec2& p : {a, b, c, a, c, d}) vertices_.push_back({p, color});
}

void UiCanvas::draw_image(const Image& image, const Rect& rect) {
    if (!image.is_active_and_enabled()) return;
    Rect filled = rect;
    const float amount = image.fill_amount();
    if (image.fill_direction == FillDirection::horizontal) {
        filled.width = rect.width * amount;
    } else {
        filled.height = rect.height * amount;
        filled.y = rect.y + rect.height - filled.height;
    }
    fill_rect(filled, image.color);
}

int UiLayer::add(Pass pass, int order) {
    const int id = next_id_++;
    Entry entry{id, order, std::move(pass)};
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
    for (const Entry& e : passes)
        if (e.pass) e.pass(canvas);
}

}  // namespace ho
