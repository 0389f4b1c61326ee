// A level screen panel written as a scene file: every UI field reads by its name, the layout comes
// out where the file says, and a tap on its button calls the bound operation.

#include "ui_test_support.h"

#include "platform/content/scene_loader.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/render/ui_layer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

using namespace ho;

namespace {

// Loads a scene from an in-memory string through the world's scene builder, then checks it in
// three stages: computed rectangles, the vertices and batches put into a UiCanvas, and a touch
// sent through Input. The classes and the bound operation are looked up by name, so the registry
// is filled before the load. The drawing and the tap both use the objects the load created. The
// button's target is the probe object, whose counter shows whether the whole chain from JSON to
// call worked.
constexpr const char* panel_scene = R"({
  "objects": [
    {"name": "Level Screen", "components": [{"class": "PanelProbe"}]},
    {"name": "Canvas", "layer": 5, "components": [{"class": "Canvas"}], "children": [
      {"name": "Panel", "layer": 5, "components": [
        {"class": "UiRect", "fields": {"anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5], "size": [600, 400]}},
        {"class": "Image", "fields": {"color": [0.1, 0.2, 0.1, 0.9], "corner_radius": 24}}
      ], "children": [
        {"name": "Water Bar", "layer": 5, "components": [
          {"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 0], "pivot": [0.5, 0],
                                        "anchored_position": [0, 30], "size": [-60, 40]}},
          {"class": "Image", "fields": {"color": [0.2, 0.45, 0.9, 1], "fill_amount": 0.8,
                                       "fill_direction": "horizontal", "raycast_target": false}}
        ]},
        {"name": "Objective", "layer": 5, "components": [
          {"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [-60, -200]}},
          {"class": "Text", "fields": {"text": "Collect 5 acorns", "font_size": 32, "align": "left",
                                      "vertical_align": "top", "color": [1, 1, 1, 1]}}
        ]},
        {"name": "Play", "layer": 5, "components": [
          {"class": "UiRect", "fields": {"anchor_min": [0.5, 1], "anchor_max": [0.5, 1], "pivot": [0.5, 1],
                                        "anchored_position": [0, -30], "size": [240, 88]}},
          {"class": "Image", "fields": {"color": [1, 1, 1, 1], "corner_radius": 16}},
          {"class": "Button", "fields": {"on_click": [{"target": "Level Screen", "call": "PanelProbe.play"}]}}
        ], "children": [
          {"name": "Label", "layer": 5, "components": [
            {"class": "Text", "fields": {"text": "Play", "color": [0.1, 0.1, 0.1, 1]}}
          ]}
        ]}
      ]}
    ]}
  ]
})";

// Stands in for game code at the far end of a button's binding. The scene names it only by the
// string "PanelProbe", and the test reads it back through get_component.
class PanelProbe : public ComponentOf<PanelProbe> {
public:
    int plays = 0;
    void play() { ++plays; }
};

TEST(UiSceneFile, APanelWithABarATextAndAButtonLoadsLaysOutAndClicks) {
    // The names given here have to match the "class" and "call" strings in the JSON, or the loader
    // has nothing to resolve them to.
    Registry::global().add<PanelProbe>("PanelProbe").op("play", &PanelProbe::play);
    register_ui_components(Registry::global());
    // Captures from before the load, so the error count at the end covers loading as well as
    // drawing and clicking.
    LogCapture log;
    World world;
    Input& input = world.service<Input>();
    // The request below asks for build scene 0 with no name, so this list must have an entry
    // before the load.
    world.set_build_scenes({"panel"});
    world.set_scene_builder([](World& w, Scene& s, const SceneRequest&) { return load_scene_text(w, s, panel_scene, "panel.json"); });
    ASSERT_TRUE(world.load_scene_now({0, ""})) << ::testing::PrintToString(log.texts());

    // The file gives no pivot for the panel, so this also pins the default at the middle: 1280 / 2
    // - 600 / 2 = 340 and 720 / 2 - 400 / 2 = 160.
    const Rect panel = *ui_rect_of(*world.find("Canvas/Panel"));
    EXPECT_FLOAT_EQ(panel.x, 340.0f);
    EXPECT_FLOAT_EQ(panel.y, 160.0f);
    // With stretched anchors the size is added to the parent's: 600 - 60 = 540 wide, centred at
    // 640, so it starts at 370. Its top is 160 + 30 = 190.
    const Rect bar = *ui_rect_of(*world.find("Canvas/Panel/Water Bar"));
    EXPECT_FLOAT_EQ(bar.x, 370.0f);
    EXPECT_FLOAT_EQ(bar.y, 190.0f);
    EXPECT_FLOAT_EQ(bar.width, 540.0f);
    EXPECT_EQ(world.find("Canvas/Panel/Objective")->get_component<Text>()->align, TextAlign::left);
    // Anchor and pivot are both at the bottom, so the lower edge is the panel's 560 less 30,
    // whatever the button's height.
    const Rect play = *ui_rect_of(*world.find("Canvas/Panel/Play"));
    EXPECT_FLOAT_EQ(play.y + play.height, 530.0f);

    // The frame's drawing: the panel, the bar, the button and glyphs of both texts, in one pass.
    UiCanvas canvas(CanvasFit::for_window(1280.0f, 720.0f));
    world.service<UiLayer>().run(canvas);
    // A quad takes six vertices, so this asks for more than twenty quads: far more than the boxes
    // alone would suggest, hence glyphs too.
    EXPECT_GT(canvas.vertices().size(), 6u * 20u);
    EXPECT_GE(canvas.batches().size(), 2u) << "shapes and glyphs";

    // A tap on the button's label reaches the button.
    const vec2 at = play.center();
    // Down and up go into separate frames, as a real tap would. The click is counted only after
    // the second step.
    input.push_touch({at.x, at.y, TouchPhase::down, 0});
    world.step(1.0 / 60.0);
    input.push_touch({at.x, at.y, TouchPhase::up, 0});
    world.step(1.0 / 60.0);
    EXPECT_EQ(world.find("Level Screen")->get_component<PanelProbe>()->plays, 1);
    EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
}

}  // namespace
