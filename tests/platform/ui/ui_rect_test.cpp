// Where UiRects land on the reference canvas: anchors, pivot, stretching and nesting.

#include "ui_test_support.h"

using namespace ho;
using namespace ui_test;

namespace {

// Checks rectangle placement at two levels: UiRect::place_in alone, with a given parent rectangle,
// and ui_rect_of, which resolves an object through its ancestors up to the Canvas. Each component
// is compared on its own, so a failure names the one that is off. Coordinates grow right and down
// from the top left of a 1280 × 720 canvas, and the second group works in objects built by the
// shared fixture.
void expect_rect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

TEST(UiRectPlacement, AnchorsPivotAndSizeInAParent) {
    struct Case {
        const char* name;
        vec2 anchor_min, anchor_max, position, size, pivot;
        Rect want;
    };
    const Rect parent{100.0f, 50.0f, 400.0f, 200.0f};
    // An anchor is a fraction of the parent; size is added to the span between the anchors; the
    // pivot is the point of the rectangle that sits at the anchored position. Centred: 100 + 200 -
    // 50 = 250 and 50 + 100 - 20 = 130. The inset one is 400 - 20 = 380 wide and starts at 110. A
    // width of -5 becomes 0 before the pivot applies, so x is 300 and not 302.5.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {100.0f, 40.0f}, {0.5f, 0.5f}, {250.0f, 130.0f, 100.0f, 40.0f}},
        {"top_left_corner", {0.0f, 0.0f}, {0.0f, 0.0f}, {10.0f, 20.0f}, {100.0f, 40.0f}, {0.0f, 0.0f},
         {110.0f, 70.0f, 100.0f, 40.0f}},
        {"bottom_right_pivot", {1.0f, 1.0f}, {1.0f, 1.0f}, {-10.0f, -10.0f}, {100.0f, 40.0f}, {1.0f, 1.0f},
         {390.0f, 200.0f, 100.0f, 40.0f}},
        {"stretched_full", {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, parent},
        {"stretched_inset", {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-20.0f, -40.0f}, {0.5f, 0.5f},
         {110.0f, 70.0f, 380.0f, 160.0f}},
        {"top_strip", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 30.0f}, {0.5f, 0.0f}, {100.0f, 50.0f, 400.0f, 30.0f}},
        {"right_half", {0.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 50.0f, 200.0f, 200.0f}},
        {"negative_size_is_empty", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-5.0f, 10.0f}, {0.5f, 0.5f},
         {300.0f, 145.0f, 0.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not attached to any object: place_in needs only the fields and the parent rectangle.
        UiRect r;
        r.anchor_min = c.anchor_min;
        r.anchor_max = c.anchor_max;
        r.anchored_position = c.position;
        r.size = c.size;
        r.pivot = c.pivot;
        expect_rect(r.place_in(parent), c.want);
    }
}

class UiRectTree : public UiWorldTest {};

TEST_F(UiRectTree, NestedRectsAreInsideTheirParentsAndPlainObjectsTakeTheParentsRect) {
    Object* panel = add_box(*canvas_object, "Panel", {200.0f, 100.0f}, {600.0f, 400.0f});
    Object* bar = add_box(*panel, "Bar", {20.0f, 30.0f}, {300.0f, 40.0f});
    Object* group = panel->create_child("Group");  // no UiRect of its own
    Object* label = group->create_child("Label");
    auto* r = label->add_component<UiRect>();
    r->anchor_min = {0.5f, 1.0f};
    r->anchor_max = {0.5f, 1.0f};
    r->pivot = {0.5f, 1.0f};
    r->size = {200.0f, 50.0f};

    expect_rect(*ui_rect_of(*canvas_object), {0.0f, 0.0f, 1280.0f, 720.0f});
    // Positions add up along the parents: 200 + 20 and 100 + 30.
    expect_rect(*ui_rect_of(*bar), {220.0f, 130.0f, 300.0f, 40.0f});
    expect_rect(*ui_rect_of(*group), {200.0f, 100.0f, 600.0f, 400.0f});
    // The label resolves against the panel through the group: 200 + 300 - 100 = 400 across, and
    // its bottom sits on the panel's at 500, so the top is 450.
    expect_rect(*ui_rect_of(*label), {400.0f, 450.0f, 200.0f, 50.0f});

    Object* outside = world.create_object("Not UI");
    EXPECT_FALSE(ui_rect_of(*outside).has_value()) << "only objects under a Canvas have a UI rectangle";
}

TEST_F(UiRectTree, OtherReferenceResolutionsAreFittedIntoTheCanvas) {
    // 640 × 720 is half as wide: scaled 1:1 and centred, with 320 pixels either side.
    canvas->reference_resolution = {640.0f, 720.0f};
    Object* box = add_box(*canvas_object, "Box", {10.0f, 10.0f}, {100.0f, 100.0f});
    // The box's own 10 pixels come after the left margin: 320 + 10 = 330.
    expect_rect(*ui_rect_of(*box), {330.0f, 10.0f, 100.0f, 100.0f});

    // 2560 × 1440 is twice the size: every pixel value halves.
    canvas->reference_resolution = {2560.0f, 1440.0f};
    // The box is untouched since the last check, so the rectangle is worked out from the canvas's
    // current resolution: 10 / 2 = 5 and 100 / 2 = 50.
    expect_rect(*ui_rect_of(*box), {5.0f, 5.0f, 50.0f, 50.0f});
}

}  // namespace
