/*
 * Composes the two advert pictures from flat coloured rectangles and discs, each a child object of
 * the panel it is given. `build_creative` picks a picture, the picture places its parts by
 * fractions of the panel's size and hands trees and squirrels to small painters, and every part
 * ends up in `ad_shape` or `ad_text`. The order of the calls is the painting order, from
 * background to foreground, so moving a call can hide what it draws. Nothing is remembered between
 * calls.
 */
#include "platform/ads/advert_art.h"

#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace ho {
namespace {

const vec4 sky_top{0.47f, 0.71f, 0.90f, 1.0f};
const vec4 sky_low{0.70f, 0.85f, 0.93f, 1.0f};
const vec4 meadow{0.38f, 0.62f, 0.27f, 1.0f};
const vec4 meadow_far{0.47f, 0.70f, 0.35f, 1.0f};
const vec4 bark{0.42f, 0.28f, 0.17f, 1.0f};
const vec4 leaves{0.18f, 0.45f, 0.20f, 1.0f};
const vec4 leaves_light{0.26f, 0.55f, 0.24f, 1.0f};
const vec4 river{0.30f, 0.55f, 0.80f, 1.0f};
const vec4 sun{1.0f, 0.86f, 0.35f, 1.0f};
const vec4 fur_red{0.78f, 0.38f, 0.15f, 1.0f};
const vec4 fur_belly{0.96f, 0.84f, 0.66f, 1.0f};
const vec4 acorn{0.55f, 0.35f, 0.16f, 1.0f};
const vec4 acorn_cap{0.36f, 0.24f, 0.12f, 1.0f};
const vec4 ink{0.08f, 0.07f, 0.06f, 1.0f};

// A square whose corner radius is half its side, so the rounded corners meet and leave a disc.
// Centre (100, 50) with radius 20 gives a 40 by 40 square at (80, 30).
void circle(Object& parent, const std::string& name, vec2 centre, float radius, const vec4& color) {
    ad_shape(parent, name, {centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f}, color, radius);
}

// `foot` is the middle of the trunk's base; y grows downwards, so the parts go up by subtracting.
// At height 100 the trunk is 12 wide and 60 tall, and the main crown reaches from 38 to 98 above
// the foot, which hides the trunk's top.
void tree(Object& parent, const std::string& name, vec2 foot, float height) {
    const float trunk = height * 0.12f;
    ad_shape(parent, name + " trunk", {foot.x - trunk * 0.5f, foot.y - height * 0.6f, trunk, height * 0.6f}, bark, trunk * 0.3f);
    circle(parent, name + " crown", {foot.x, foot.y - height * 0.68f}, height * 0.3f, leaves);
    circle(parent, name + " crown left", {foot.x - height * 0.2f, foot.y - height * 0.55f}, height * 0.2f, leaves_light);
    circle(parent, name + " crown right", {foot.x + height * 0.2f, foot.y - height * 0.58f}, height * 0.22f, leaves);
}

// A sitting squirrel facing right, `scale` 1 about 200 pixels tall, its feet at `foot`.
void squirrel(Object& parent, vec2 foot, float scale, const vec4& fur) {
    // Turns the squirrel's own units into panel pixels: an offset from the feet, negative y being
    // up, so one `scale` moves and sizes all parts together.
    auto at = [&](float x, float y) { return vec2{foot.x + x * scale, foot.y + y * scale}; };
    // The tail rises from the back and curls forward over it, as a squirrel sits.
    const vec4 tail_light = fur * vec4(1.12f, 1.12f, 1.12f, 1.0f);
    // The tail comes before the body so that the body covers its root. The two tints alternate,
    // otherwise the overlapping discs would merge into one blob.
    circle(parent, "Tail base", at(-52.0f, -45.0f), 40.0f * scale, fur);
    circle(parent, "Tail middle", at(-82.0f, -105.0f), 48.0f * scale, tail_light);
    circle(parent, "Tail upper", at(-76.0f, -170.0f), 46.0f * scale, fur);
    circle(parent, "Tail tip", at(-38.0f, -212.0f), 32.0f * scale, tail_light);
    circle(parent, "Body", at(0.0f, -60.0f), 58.0f * scale, fur);
    circle(parent, "Belly", at(18.0f, -52.0f), 34.0f * scale, fur_belly);
    circle(parent, "Head", at(35.0f, -140.0f), 38.0f * scale, fur);
    circle(parent, "Ear", at(22.0f, -180.0f), 13.0f * scale, fur);
    circle(parent, "Eye", at(50.0f, -148.0f), 6.0f * scale, ink);
    circle(parent, "Nose", at(72.0f, -134.0f), 5.0f * scale, ink);
    circle(parent, "Paw", at(45.0f, -78.0f), 14.0f * scale, fur_belly);
    // An acorn held to its chest.
    circle(parent, "Acorn", at(62.0f, -88.0f), 16.0f * scale, acorn);
    // Centred on the acorn (44 plus half of 36 is 62) and made after it, so it covers the acorn's
    // top.
    ad_shape(parent, "Acorn cap", {foot.x + 44.0f * scale, foot.y - 108.0f * scale, 36.0f * scale, 14.0f * scale},
             acorn_cap, 7.0f * scale);
    ad_shape(parent, "Feet", {foot.x - 20.0f * scale, foot.y - 14.0f * scale, 70.0f * scale, 14.0f * scale}, fur, 7.0f * scale);
}

// Places are fractions of the panel, while round things and trees take their size from its height
// alone. A panel of other proportions therefore moves them closer together or further apart
// without squashing them; the full-screen advert and the rectangular banner both rely on this.
void level_picture(Object& panel, vec2 size) {
    const float horizon = size.y * 0.62f;
    ad_shape(panel, "Sky", {0.0f, 0.0f, size.x, horizon}, sky_top);
    ad_shape(panel, "Haze", {0.0f, horizon * 0.55f, size.x, horizon * 0.45f}, sky_low);
    circle(panel, "Sun", {size.x * 0.82f, size.y * 0.18f}, size.y * 0.08f, sun);
    // This strip straddles the horizon, and the meadow made next covers its lower half. What stays
    // visible is a low rise with rounded ends.
    ad_shape(panel, "Far meadow", {0.0f, horizon - size.y * 0.05f, size.x, size.y * 0.1f}, meadow_far, size.y * 0.05f);
    ad_shape(panel, "Meadow", {0.0f, horizon, size.x, size.y - horizon}, meadow);
    ad_shape(panel, "River", {size.x * 0.45f, horizon + size.y * 0.08f, size.x * 0.55f, size.y * 0.09f}, river, size.y * 0.045f);
    tree(panel, "Far oak", {size.x * 0.62f, horizon + 4.0f}, size.y * 0.45f);
    tree(panel, "Birch", {size.x * 0.9f, horizon + 10.0f}, size.y * 0.5f);
    tree(panel, "Old oak", {size.x * 0.16f, size.y * 0.92f}, size.y * 0.85f);
    // At a height of 470 the scale is about 0.9.
    squirrel(panel, {size.x * 0.36f, size.y * 0.9f}, size.y / 520.0f, fur_red);
    for (int i = 0; i < 3; ++i)
        circle(panel, "Nut " + std::to_string(i), {size.x * (0.5f + 0.05f * i), size.y * 0.86f}, size.y * 0.018f, acorn);
}

void fur_picture(Object& panel, vec2 size) {
    const vec4 shop{0.20f, 0.14f, 0.10f, 1.0f};
    const vec4 glow{0.95f, 0.62f, 0.25f, 1.0f};
    ad_shape(panel, "Shop", {0.0f, 0.0f, size.x, size.y}, shop);
    // The multiplication changes only the opacity. Two translucent discs, the smaller one
    // stronger, make the light fade outwards.
    circle(panel, "Glow", {size.x * 0.32f, size.y * 0.55f}, size.y * 0.42f, glow * vec4(1.0f, 1.0f, 1.0f, 0.35f));
    circle(panel, "Spot", {size.x * 0.32f, size.y * 0.58f}, size.y * 0.3f, glow * vec4(1.0f, 1.0f, 1.0f, 0.5f));
    ad_shape(panel, "Stand", {size.x * 0.12f, size.y * 0.86f, size.x * 0.4f, size.y * 0.06f}, bark, size.y * 0.03f);
    // The feet sit slightly below the stand's top edge, so the squirrel does not float. At a
    // height of 470 the scale is about 1.57 and the tail tip rises some 382 pixels, which still
    // leaves about 27 above it.
    squirrel(panel, {size.x * 0.32f, size.y * 0.87f}, size.y / 300.0f, fur_red);
    // Swatches of the shop's other coats: grey, brown, black and pale.
    const vec4 coats[] = {{0.55f, 0.55f, 0.56f, 1.0f}, {0.50f, 0.33f, 0.20f, 1.0f}, {0.16f, 0.14f, 0.14f, 1.0f},
                          {0.90f, 0.82f, 0.66f, 1.0f}};
    for (int i = 0; i < 4; ++i)
        circle(panel, "Coat " + std::to_string(i), {size.x * (0.66f + 0.08f * i), size.y * 0.78f}, size.y * 0.045f, coats[i]);
    ad_shape(panel, "Tag", {size.x * 0.6f, size.y * 0.3f, size.x * 0.34f, size.y * 0.26f}, glow, 16.0f);
    ad_text(panel, "Tag name", {size.x * 0.6f, size.y * 0.31f, size.x * 0.34f, size.y * 0.13f}, "RED FUR", size.y * 0.09f, shop);
    ad_text(panel, "Tag price", {size.x * 0.6f, size.y * 0.43f, size.x * 0.34f, size.y * 0.1f}, "a new fur for your squirrel",
            size.y * 0.05f, shop);
}

}  // namespace

namespace {

// A child pinned by its top left corner to its parent's, `r` in the parent's reference pixels.
Object* placed_child(Object& parent, const std::string& name, const Rect& r) {
    // With both anchors on the same corner the size is absolute and does not stretch with the
    // parent; the zero pivot makes the position that of the child's own top left corner.
    Object* o = parent.create_child(name);
    auto* rect = o->add_component<UiRect>();
    rect->anchor_min = rect->anchor_max = {0.0f, 0.0f};
    rect->pivot = {0.0f, 0.0f};
    rect->anchored_position = {r.x, r.y};
    rect->size = {r.width, r.height};
    return o;
}

}  // namespace

Object* ad_shape(Object& parent, const std::string& name, const Rect& r, const vec4& color, float radius) {
    Object* o = placed_child(parent, name, r);
    auto* image = o->add_component<Image>();
    image->color = color;
    image->corner_radius = radius;
    // Decoration must not catch a touch meant for a control. Callers that do want touches, such as
    // buttons and banner frames, switch this back on afterwards.
    image->raycast_target = false;
    return o;
}

// Returns the label, not its object, so that the caller can set the alignment, which is left at
// its default here.
Text* ad_text(Object& parent, const std::string& name, const Rect& r, const std::string& text, float size,
              const vec4& color) {
    Object* o = placed_child(parent, name, r);
    auto* label = o->add_component<Text>();
    label->text = text;
    label->font_size = size;
    label->color = color;
    return label;
}

// `size` has to match the panel's own rectangle, since it is not measured here. Each call adds a
// whole picture, so call it once per panel.
void build_creative(Object& panel, AdCreative creative, vec2 size) {
    if (creative == AdCreative::level)
        level_picture(panel, size);
    else
        fur_picture(panel, size);
}

}  // namespace ho
