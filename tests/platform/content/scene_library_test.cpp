// The content folder's index, the game's own scenes, and moving between them.

#include "platform/content/scene_library.h"

#include "content_test_support.h"

#include "platform/content/content_components.h"
#include "platform/content/scene_switch.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"

#include <gtest/gtest.h>

namespace {

using content_test::only_error;
using content_test::TempFolder;
using content_test::write_file;

// Checks how a content folder's scenes.json becomes a list of build scenes plus scenes known by
// name, and how a world then loads from it. The usual path is to open a library on a folder,
// attach it to the fixture's world, load a scene and look at the world's active scene. Other tests
// stay with the library and expect one logged error. gtest makes a new fixture, and so a new
// world, for each test, while the component registry is shared by the whole process. A LogCapture
// is made ahead of the call whose errors it has to see.
class ContentSceneLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ho::register_content_components(ho::Registry::global()); }

    // Makes the game's own library the world's scene builder.
    bool attach_game_content() {
        // The local library ends with this function while the world goes on building scenes, so
        // attach must leave the world with all it needs.
        auto library = ho::SceneLibrary::open(HO_CONTENT_DIR);
        if (library) library->attach(world);
        return library.has_value();
    }
    // Dereferences the active scene unchecked, so call it only after a load has succeeded.
    const ho::Scene& scene() const { return *world.active_scene(); }

    ho::World world;
};

TEST_F(ContentSceneLibrary, ListsTheBuildScenesInOrder) {
    ho::LogCapture log;
    auto library = ho::SceneLibrary::open(HO_CONTENT_DIR);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->build_scenes(), (std::vector<std::string>{"menu", "level"}));
    // "consent" is listed under "scenes" but not under "build", so it can be found by name and has
    // no place in the build order.
    EXPECT_TRUE(library->has_scene("consent"));
    library->attach(world);
    EXPECT_EQ(world.build_scenes(), library->build_scenes());
    EXPECT_EQ(log.errors(), 0u);
}

// One row of the scene table: what to load, the build index the scene must then report, and the
// path of an object that proves its contents arrived.
struct SceneOfTheGame {
    ho::SceneRequest request;
    int build_index;
    const char* some_object;
};

// The scenes made of engine components only; the game's own scenes, the menu among them, are loaded
// by the game's tests.
TEST_F(ContentSceneLibrary, TheEngineOnlyScenesLoadAndRun) {
    ASSERT_TRUE(attach_game_content());
    const SceneOfTheGame scenes[] = {
        {{-1, "consent"}, -1, "Canvas/Panel/Continue"},
    };
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.request.name);
        ho::LogCapture log;
        ASSERT_TRUE(world.load_scene_now(s.request));
        EXPECT_EQ(scene().name(), s.request.name);
        EXPECT_EQ(scene().build_index(), s.build_index);
        EXPECT_NE(world.find(s.some_object), nullptr);
        EXPECT_NE(world.find_with_tag("MainCamera"), nullptr);
        world.run_frames(10);
        // Asked again after ten frames, because a component that switched scenes while running
        // would show up here.
        EXPECT_EQ(scene().name(), s.request.name);
        EXPECT_EQ(log.errors(), 0u) << ::testing::PrintToString(log.texts());
    }
}

TEST_F(ContentSceneLibrary, ASceneSwitchLoadsByName) {
    TempFolder content;
    write_file(content.path() / "scenes.json",
               R"({"build": ["start"], "scenes": {"start": "scenes/start.json", "other": "scenes/other.json"}})");
    write_file(content.path() / "scenes/start.json",
               R"({"objects": [{"name": "Scene Switch", "components": [{"class": "SceneSwitch"}]}]})");
    write_file(content.path() / "scenes/other.json", R"({"objects": [{"name": "Elsewhere"}]})");
    auto library = ho::SceneLibrary::open(content.path());
    ASSERT_TRUE(library);
    library->attach(world);
    ASSERT_TRUE(world.load_scene_now({0, "start"}));
    auto* scene_switch = world.find_object_of_type<ho::SceneSwitch>();
    ASSERT_NE(scene_switch, nullptr);
    EXPECT_TRUE(ho::Registry::call(*scene_switch, "load_named", std::string("other")));
    // The test looks only after a step, so the switch need not happen inside the call to
    // load_named.
    world.step(1.0f / 60.0f);
    EXPECT_EQ(scene().name(), "other");
    // "other" is missing from "build", so it gets -1, where "start" has index 0.
    EXPECT_EQ(scene().build_index(), -1);
    EXPECT_NE(world.find("Elsewhere"), nullptr);
}

TEST_F(ContentSceneLibrary, AnUnknownSceneIsOneErrorNamingIt) {
    auto library = ho::SceneLibrary::open(HO_CONTENT_DIR);
    ASSERT_TRUE(library);
    // A scene made by hand goes straight to the library, without the world's own loading around
    // it.
    ho::Scene scene("nowhere", -1);
    ho::LogCapture log;
    EXPECT_FALSE(library->build(world, scene, {-1, "nowhere"}));
    EXPECT_NE(only_error(log).find("no scene named 'nowhere'"), std::string::npos);
}

TEST_F(ContentSceneLibrary, ABrokenSceneFileKeepsTheCurrentSceneAndNamesTheFile) {
    TempFolder content;
    write_file(content.path() / "scenes.json",
               R"({"build": ["good"], "scenes": {"good": "scenes/good.json", "bad": "scenes/bad.json"}})");
    write_file(content.path() / "scenes/good.json", R"({"objects": [{"name": "Keeper"}]})");
    write_file(content.path() / "scenes/bad.json", "{\"objects\": [\n  {\"name\": \"Fault\", \"layer\": 99}]}");
    auto library = ho::SceneLibrary::open(content.path());
    ASSERT_TRUE(library);
    library->attach(world);
    ASSERT_TRUE(world.load_scene_now({0, "good"}));

    ho::LogCapture log;
    world.load_scene("bad");
    world.step(1.0f / 60.0f);
    EXPECT_EQ(scene().name(), "good");
    EXPECT_NE(world.find("Keeper"), nullptr);
    // Looks for the line among all those logged, so the world may add its own about the failed
    // load.
    EXPECT_TRUE(log.contains("scenes/bad.json:2: Fault: layer 99 is outside 0..31")) << ::testing::PrintToString(log.texts());
}

// The message is matched as a part of the error line, so some rows leave out the file and line.
struct BadIndex {
    const char* what;
    const char* text;  // null: no index at all
    const char* message;
};

TEST_F(ContentSceneLibrary, ABadIndexIsOneErrorAndNoLibrary) {
    // Entries of "build" count from 0 and lines from 1: "levle" is the second entry and stands on
    // the third line, hence "scenes.json:3: build entry 1". In 'scenes/../../secret.json' the
    // first ".." only returns to the content folder, and the second one leaves it.
    const BadIndex cases[] = {
        {"no index", nullptr, "scenes.json: cannot be read"},
        {"broken JSON", "{\"build\": [\"menu\"\n \"scenes\": {}}", "scenes.json:2: broken JSON at column 2"},
        {"absolute path", "{\"build\": [], \"scenes\": {\n \"menu\": \"/etc/passwd\"}}", "scenes.json:2: scene 'menu': '/etc/passwd' is absolute"},
        {"parent folder", "{\"build\": [], \"scenes\": {\n \"menu\": \"scenes/../../secret.json\"}}",
         "scenes.json:2: scene 'menu': 'scenes/../../secret.json' reaches outside the content folder"},
        {"backslashes", "{\"build\": [], \"scenes\": {\"menu\": \"scenes\\\\menu.json\"}}", "write paths with '/'"},
        {"empty path", "{\"build\": [], \"scenes\": {\"menu\": \"\"}}", "scene 'menu': an empty path"},
        {"build names an unknown scene", "{\"scenes\": {\"menu\": \"scenes/menu.json\"},\n \"build\": [\"menu\",\n \"levle\"]}",
         "scenes.json:3: build entry 1: no scene named 'levle'"},
        {"a scene built twice", "{\"scenes\": {\"menu\": \"m.json\"}, \"build\": [\"menu\", \"menu\"]}", "in \"build\" twice"},
        {"build that is no list", "{\"scenes\": {}, \"build\": \"menu\"}", "\"build\" must be a list"},
        {"no scenes", "{\"build\": []}", "\"scenes\" must be an object"},
        {"a file that is no text", "{\"build\": [], \"scenes\": {\"menu\": 3}}", "the file of scene 'menu' must be a text"},
        {"unknown key", "{\"build\": [], \"scenes\": {},\n \"extra\": 1}", "scenes.json:2: unknown key \"extra\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps an index written by one from being found by the "no
        // index" case.
        TempFolder content;
        if (c.text) write_file(content.path() / "scenes.json", c.text);
        ho::LogCapture log;
        EXPECT_FALSE(ho::SceneLibrary::open(content.path()));
        std::string line = only_error(log);
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }
}

}  // namespace
