// The waypoint marker: over its target while the target is on screen, else an arrow at the edge on
// the target's side, turned toward it, also when the target is behind the camera.

#include "ui_test_support.h"

#include "platform/render/render_components.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/waypoint_marker.h"

#include <numbers>

using namespace ho;
using namespace ui_test;

namespace {

// Places a marker for targets around a fixed camera and checks both the computed placement and
// what is drawn from it. place takes the camera and the canvas fit and returns a point, an angle,
// a colour and whether the marker is shown and on screen; UiSystem::draw then puts an icon or an
// arrow at that point. Tests move or hide targets and ask again at once, without stepping the
// world. Angles are in radians on a canvas whose y grows downward.
constexpr float pi = std::numbers::pi_v<float>;

class WaypointMarkerTest : public UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        // At the origin looking along +Z, the world's forward.
        camera = world.create_object("Camera")->add_component<Camera>();
        target = world.create_object("Acorn");
        // The 64 × 64 box gives the icon its size. Its position at the top left doesn't matter, as
        // the icon is drawn at the placed point.
        Object* o = add_box(*canvas_object, "Marker", {0.0f, 0.0f}, {64.0f, 64.0f});
        o->add_component<Image>()->color = {0.1f, 0.9f, 0.2f, 1.0f};
        marker = o->add_component<WaypointMarker>();
        marker->target.reset(target);
        // With no offset the marker points at the target's own position, so the tests can project
        // that same position and compare.
        marker->world_offset = vec3(0.0f);
    }

    // Headings wrap around: pi and -pi are the same direction, and remainder turns their
    // difference of 2 pi into 0 where plain subtraction would not.
    float angle_difference(float a, float b) const { return std::abs(std::remainder(a - b, 2.0f * pi)); }

    Camera* camera = nullptr;
    Object* target = nullptr;
    WaypointMarker* marker = nullptr;
};

TEST_F(WaypointMarkerTest, OnScreenOverTheTargetElseAnArrowAtTheEdgeTowardIt) {
    struct Case {
        const char* name;
        vec3 position;
        bool on_screen;
        const char* edge;  // "left", "right", "top", "bottom" for an arrow
        float angle;       // the arrow's heading, 0 right, pi/2 down
    };
    // The behind cases matter most: a point behind the camera projects mirrored, so the side has
    // to come from where the target really is. Straight behind has no side at all and goes to the
    // bottom.
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, 10.0f}, true, "", 0.0f},
        {"ahead_right", {2.0f, 0.0f, 10.0f}, true, "", 0.0f},
        {"off_left", {-30.0f, 0.0f, 5.0f}, false, "left", pi},
        {"off_right", {30.0f, 0.0f, 5.0f}, false, "right", 0.0f},
        {"high_above", {0.0f, 40.0f, 5.0f}, false, "top", -pi / 2.0f},
        {"behind_left", {-5.0f, 0.0f, -10.0f}, false, "left", pi},
        {"behind_right", {5.0f, 0.0f, -10.0f}, false, "right", 0.0f},
        {"straight_behind", {0.0f, 0.0f, -10.0f}, false, "bottom", pi / 2.0f},
    };
    const CanvasFit fit = CanvasFit::for_window(1280.0f, 720.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->transform().set_position(c.position);
        const MarkerPlacement at = marker->place(*camera, fit);
        ASSERT_TRUE(at.shown);
        EXPECT_EQ(at.on_screen, c.on_screen);
        if (c.on_screen) {
            // Computed separately through the camera. The viewport's y grows upward and the
            // canvas's downward, hence the 1 - vp.y below.
            const vec3 vp = camera->world_to_viewport(c.position, 1280.0f / 720.0f);
            EXPECT_NEAR(at.point.x, vp.x * 1280.0f, 0.5f);
            EXPECT_NEAR(at.point.y, (1.0f - vp.y) * 720.0f, 0.5f);
            continue;
        }
        const std::string edge = c.edge;
        const float m = marker->edge_margin;
        // Only the coordinate across the named edge is checked; where the arrow sits along that
        // edge is left open, apart from its heading.
        if (edge == "left") { EXPECT_NEAR(at.point.x, m, 1.0f); }
        if (edge == "right") { EXPECT_NEAR(at.point.x, 1280.0f - m, 1.0f); }
        if (edge == "top") { EXPECT_NEAR(at.point.y, m, 1.0f); }
        if (edge == "bottom") { EXPECT_NEAR(at.point.y, 720.0f - m, 1.0f); }
        EXPECT_LT(angle_difference(at.angle, c.angle), 0.3f) << "heading " << at.angle;
    }
    target->transform().set_position({2.0f, 0.0f, 10.0f});
    EXPECT_GT(marker->place(*camera, fit).point.x, 700.0f) << "a target ahead on the right is right of centre";

    // The list of targets is empty here too, so clearing the single target leaves nothing to
    // follow.
    marker->target.reset();
    EXPECT_FALSE(marker->place(*camera, fit).shown);
}

// The HUD's bars top left: an arrow that would sit on them, or an icon over a target behind them,
// moves out of their way, staying on screen; one elsewhere stays where it was.
TEST_F(WaypointMarkerTest, KeepsClearOfTheHudsBars) {
    const CanvasFit fit = CanvasFit::for_window(1280.0f, 720.0f);
    // Held as x, y, width and height, so the bars cover 30..330 by 30..100.
    const vec4 bars{30.0f, 30.0f, 300.0f, 70.0f};
    const auto inside = [&](const vec2& p) {
        // Grows the bars by half an arrow on each side, so a point outside means the whole arrow
        // is clear of them, not just its centre.
        const float r = marker->arrow_size * 0.5f;
        return p.x > bars.x - r && p.x < bars.x + bars.z + r && p.y > bars.y - r && p.y < bars.y + bars.w + r;
    };
    struct Case {
        const char* name;
        vec3 position;
        bool moved;
    };
    const Case cases[] = {
        {"arrow up and to the left", {-20.0f, 12.0f, 5.0f}, true},
        {"icon over a target behind the bars", {-7.4f, 4.7f, 10.0f}, true},
        {"arrow to the right", {30.0f, 0.0f, 5.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target->transform().set_position(c.position);
        // Places once with nothing to avoid, to learn where the marker would go by itself.
        marker->keep_clear.clear();
        const vec2 free = marker->place(*camera, fit).point;
        // Guards the test itself: if the free point weren't on the bars, the check after avoiding
        // them would pass without proving anything.
        ASSERT_EQ(inside(free), c.moved) << "the case is set up to land on the bars: " << free.x << ", " << free.y;
        marker->keep_clear = {bars};
        const vec2 kept = marker->place(*camera, fit).point;
        EXPECT_FALSE(inside(kept)) << kept.x << ", " << kept.y;
        EXPECT_GE(kept.x, 0.0f);
        EXPECT_GE(kept.y, 0.0f);
        // Compared exactly: a marker that isn't in the way must not shift at all.
        if (!c.moved) { EXPECT_EQ(kept, free); }
    }
}

TEST_F(WaypointMarkerTest, WithoutATargetFollowsTheFirstActiveOfItsList) {
    Object* level_2 = world.create_object("Level 2");
    Object* level_3 = world.create_object("Level 3");
    // The targets are children of level objects, and the test switches only the levels. A target
    // therefore counts as active only if its parents are as well.
    Object* berries = world.create_object("Berries", level_2);
    Object* oak = world.create_object("Oak", level_3);
    berries->transform().set_position({-2.0f, 0.0f, 10.0f});
    oak->transform().set_position({2.0f, 0.0f, 10.0f});
    marker->target.reset();
    // Berries come first and lie left of centre, the oak right of it, so the side of x = 640 shows
    // which one place used, besides what current_target says.
    marker->targets = {Ref<Object>(berries), Ref<Object>(oak)};
    const CanvasFit fit = CanvasFit::for_window(1280.0f, 720.0f);

    // The first entry is skipped, not taken as the end of the search.
    level_2->set_active(false);
    EXPECT_EQ(marker->current_target(), oak);
    EXPECT_GT(marker->place(*camera, fit).point.x, 640.0f);

    level_2->set_active(true);
    EXPECT_EQ(marker->current_target(), berries) << "the first active one in list order";
    EXPECT_LT(marker->place(*camera, fit).point.x, 640.0f);

    level_2->set_active(false);
    level_3->set_active(false);
    EXPECT_FALSE(marker->place(*camera, fit).shown) << "none active: nothing to point at";

    // Level 2 is still hidden, so the list alone would give nothing; the single target is returned
    // without looking at its state or at the list.
    marker->target.reset(berries);
    EXPECT_EQ(marker->current_target(), berries) << "a set target wins, active or not";
}

TEST_F(WaypointMarkerTest, DrawsTheIconAtTheTargetOrOnlyTheArrow) {
    auto& ui = world.service<UiSystem>();
    const CanvasFit fit = CanvasFit::for_window(1280.0f, 720.0f);

    target->transform().set_position({3.0f, 1.0f, 10.0f});
    // Asked for before drawing, with the same fit, so the drawn quad can be compared with the
    // placement.
    const vec2 want = marker->place(*camera, fit).point;
    UiCanvas canvas(fit);
    ui.draw(canvas);
    // Two triangles and nothing else: the arrow is not drawn along with the icon while the target
    // is on screen.
    ASSERT_EQ(canvas.vertices().size(), 6u) << "the icon's quad";
    vec2 lo(1e9f), hi(-1e9f);
    // Takes the extents of the corners, so the check doesn't depend on the order of the vertices.
    // The middle must be the placed point, and the width stays the box's 64.
    for (const auto& v : canvas.vertices()) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, want.x, 0.5f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, want.y, 0.5f);
    EXPECT_NEAR(hi.x - lo.x, 64.0f, 0.5f);

    // Behind and to the left, so the arrow replaces the icon: one triangle of three vertices, in
    // arrow_color and not in the image's colour.
    target->transform().set_position({-3.0f, 0.0f, -10.0f});
    UiCanvas behind(fit);
    ui.draw(behind);
    ASSERT_EQ(behind.vertices().size(), 3u) << "only the arrow";
    for (const auto& v : behind.vertices()) EXPECT_LT(v.position.x, 120.0f) << "on the left edge";
    EXPECT_EQ(behind.vertices()[0].color, marker->arrow_color);

    // Hides the marker's own object, while the target stays active and would still give it
    // something to show.
    marker->object().set_active(false);
    UiCanvas hidden(fit);
    ui.draw(hidden);
    EXPECT_TRUE(hidden.vertices().empty()) << "a hidden marker draws nothing";
}

// One marker for levels told apart by colour: each target of the list may bring its own, for the
// icon and the arrow alike; one past the colours' end keeps the marker's.
TEST_F(WaypointMarkerTest, ATargetOfTheListBringsItsOwnColour) {
    auto& ui = world.service<UiSystem>();
    const CanvasFit fit = CanvasFit::for_window(1280.0f, 720.0f);
    Object* level_5 = world.create_object("Level 5");
    Object* level_8 = world.create_object("Level 8");
    Object* level_9 = world.create_object("Level 9");
    Object* home = world.create_object("Home", level_5);
    Object* new_home = world.create_object("New Home", level_8);
    Object* food = world.create_object("Food", level_9);
    // All three share one position, so only the choice of target can make the colour differ.
    for (Object* o : {home, new_home, food}) o->transform().set_position({0.0f, 0.0f, 10.0f});
    marker->target.reset();
    marker->targets = {Ref<Object>(home), Ref<Object>(new_home), Ref<Object>(food)};
    const vec4 blue{0.2f, 0.55f, 0.95f, 0.9f}, green{0.25f, 0.8f, 0.35f, 0.9f};
    // Two colours for three targets, matched by index. The third has none, and place reports that
    // as nullopt.
    marker->target_colors = {blue, green};

    const std::pair<Object*, std::optional<vec4>> cases[] = {{level_5, blue}, {level_8, green}, {level_9, std::nullopt}};
    for (const auto& [level, color] : cases) {
        // Leaves exactly one level active, so the first active target in the list is the one under
        // test.
        for (Object* l : {level_5, level_8, level_9}) l->set_active(l == level);
        SCOPED_TRACE(level->name());
        EXPECT_EQ(marker->place(*camera, fit).color, color);
        UiCanvas canvas(fit);
        ui.draw(canvas);
        ASSERT_EQ(canvas.vertices().size(), 6u);
        // Without a colour of its own the icon falls back to the one its Image was given in SetUp.
        EXPECT_EQ(canvas.vertices()[0].color, color.value_or(vec4{0.1f, 0.9f, 0.2f, 1.0f})) << "the icon";
    }

    // The loop ends with level 9 active. Switching to level 8 picks the second target again, now
    // behind the camera, so its green must replace arrow_color.
    level_9->set_active(false);
    level_8->set_active(true);
    new_home->transform().set_position({0.0f, 0.0f, -10.0f});
    UiCanvas behind(fit);
    ui.draw(behind);
    ASSERT_EQ(behind.vertices().size(), 3u);
    EXPECT_EQ(behind.vertices()[0].color, green) << "the arrow";
}

}  // namespace
