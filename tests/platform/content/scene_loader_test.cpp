// Scene files into scenes: settings, field values, references, templates and the errors.

#include "platform/content/scene_loader.h"

#include "content_test_support.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <glm/gtc/epsilon.hpp>

namespace {

using content_test::Marker;
using content_test::Probe;

// Every test gets a fresh world, because gtest builds a new fixture object per test. Tests of
// whole scenes go through load() and then look at the active scene; tests of refused files mostly
// call the loader directly with a scene of their own.
class ContentSceneFile : public ::testing::Test {
protected:
    // Scene files name component classes as strings, so the classes must be registered before the
    // first load. gtest calls this once, ahead of the suite's first test.
    static void SetUpTestSuite() { content_test::register_probes(); }

    // Loads through the world, as the game does, so the scene is installed and its objects woken.
    bool load(std::string text, std::string file = "level.json") {
        // Text and file name are captured by value, so the builder handed to the world doesn't
        // depend on this call's parameters.
        world.set_scene_builder([text, file](ho::World& w, ho::Scene& s, const ho::SceneRequest&) {
            return ho::load_scene_text(w, s, text, file);
        });
        // The builder's result decides this one: when the loader refuses the text, the caller sees
        // false and the earlier scene stays active.
        return world.load_scene_now({-1, "test"});
    }
    // Looks in whichever scene is active now, so after a refused load it still searches the old
    // one. A path that matches nothing gives null.
    ho::Object* at(std::string_view path) const { return world.active_scene()->find(path); }
    // Null means either that there is no such object or that it has no Probe; a test that must
    // tell the two apart checks at() first.
    Probe* probe_at(std::string_view path) const {
        ho::Object* o = at(path);
        return o ? o->get_component<Probe>() : nullptr;
    }

    // Owns the installed scene, so pointers taken from at() and probe_at() are good only while
    // that scene stays loaded.
    ho::World world;
};

// Each of the three components must differ by less than 1e-4. Angles are compared as plain
// numbers, so -270 would not count as near 90.
bool near(const ho::vec3& a, const ho::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// One host object carries a value for each kind of field, while "Plain" has nothing but a name and
// shows the defaults.
TEST_F(ContentSceneFile, ObjectSettingsAndFieldValuesLand) {
    ho::LogCapture log;
    // ASSERT rather than EXPECT, since the lines below dereference what the load should have made.
    ASSERT_TRUE(load(R"({
      "templates": [{"name": "Acorn"}],
      "objects": [
        {"name": "Host", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"class": "Probe", "fields": {
            "count": -7, "speed": 2.5, "flag": true, "label": "h\u00e9llo", "offset": [0.5, 1, -2],
            "target": "Later/Child", "partner": "Later/Child", "spawn": "Acorn",
            "targets": ["Host", "Later", "Later/Child"]}}]},
        {"name": "Later", "active": false,
         "children": [{"name": "Child", "components": [{"class": "Marker"}, {"class": "Probe", "enabled": false}]}]},
        {"name": "Plain"}
      ]
    })"));
    // A load can succeed and still have logged something, so the log is checked apart from the
    // result.
    EXPECT_EQ(log.errors(), 0u);

    ho::Object* host = at("Host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->tag(), "Player");
    EXPECT_EQ(host->layer(), 8);
    EXPECT_TRUE(near(host->transform().local_position(), {1, 2, 3}));
    EXPECT_TRUE(near(host->transform().local_euler_angles(), {0, 90, 0}));
    EXPECT_TRUE(near(host->transform().local_scale(), {2, 2, 2}));

    Probe* p = host->get_component<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "h\xC3\xA9llo");
    EXPECT_TRUE(near(p->offset, {0.5f, 1, -2}));

    // Forward references: "Later" comes after "Host" in the file.
    ho::Object* child = at("Later/Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(p->target.get(), child);
    // A component reference takes the field's class, not the object's first component.
    EXPECT_EQ(p->partner.get(), child->get_component<Probe>());
    // "Acorn" exists only under "templates", so this field is resolved by template name and not by
    // object path.
    EXPECT_EQ(p->spawn.get(), world.active_scene()->find_template("Acorn"));
    // The size is asserted first because indexing past the end of a short list would be undefined.
    ASSERT_EQ(p->targets.size(), 3u);
    EXPECT_EQ(p->targets[0].get(), host);
    EXPECT_EQ(p->targets[1].get(), at("Later"));
    EXPECT_EQ(p->targets[2].get(), child);

    // A disabled component and an inactive object are separate flags. Child has no "active" key of
    // its own and is inactive only through its parent "Later".
    EXPECT_FALSE(child->get_component<Probe>()->enabled());
    EXPECT_FALSE(at("Later")->active_self());
    EXPECT_FALSE(child->active_in_hierarchy());

    // Keys left out of the file give tag "Untagged", layer 0, an active object and a scale of 1,
    // not 0.
    ho::Object* plain = at("Plain");
    EXPECT_EQ(plain->tag(), "Untagged");
    EXPECT_EQ(plain->layer(), 0);
    EXPECT_TRUE(plain->active_in_hierarchy());
    EXPECT_TRUE(near(plain->transform().local_scale(), {1, 1, 1}));
}

// "A" refers to "B", which comes later in the file, so references must be resolved for the whole
// scene before any component wakes. The probe records what it saw inside its awake call, which a
// check made afterwards could not show.
TEST_F(ContentSceneFile, ComponentsWakeOnceInstalledWithTheirFieldsAlreadySet) {
    ASSERT_TRUE(load(R"({"objects": [
        {"name": "A", "components": [{"class": "Probe", "fields": {"count": 3, "target": "B"}}]},
        {"name": "B"}]})"));
    Probe* p = probe_at("A");
    ASSERT_NE(p, nullptr);
    // Exactly 1: a second awake from building and then installing the scene would show here.
    EXPECT_EQ(p->awakes, 1);
    EXPECT_EQ(p->count_at_awake, 3);
    EXPECT_TRUE(p->had_target_at_awake);
}

// Copying an object tree must redirect references that point inside the tree to the matching
// objects of the copy. A plain copy of the pointers would leave each instance acting on the
// template's objects.
TEST_F(ContentSceneFile, TemplateCopiesPointIntoThemselvesNotAtTheTemplate) {
    ho::LogCapture log;
    ASSERT_TRUE(load(content_test::read_file(HO_FIXTURES_DIR "/content/templates.json"), "templates.json"));
    EXPECT_EQ(log.errors(), 0u);
    ho::Object* acorn_template = world.active_scene()->find_template("Acorn");
    ASSERT_NE(acorn_template, nullptr);

    ho::Object* acorn = at("Acorn 1");
    ho::Object* cap = at("Acorn 1/Cap");
    ASSERT_NE(acorn, nullptr);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(acorn->tag(), "Pickup");
    EXPECT_EQ(acorn->layer(), 3);
    EXPECT_TRUE(near(acorn->transform().local_scale(), {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(near(acorn->transform().local_position(), {1, 2, 3}));
    EXPECT_TRUE(near(cap->transform().local_position(), {0, 0.2f, 0}));

    Probe* p = acorn->get_component<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 5);
    // The Cap compared here was found under "Acorn 1", so a pointer to the template's own Cap
    // would fail.
    EXPECT_EQ(p->target.get(), cap);
    EXPECT_EQ(p->partner.get(), cap->get_component<Probe>());
    ASSERT_EQ(p->targets.size(), 2u);
    EXPECT_EQ(p->targets[0].get(), acorn);
    EXPECT_EQ(p->targets[1].get(), cap);
    // A template field names the template itself, which copies leave alone.
    EXPECT_EQ(p->spawn.get(), acorn_template);
    // The reference back from child to root must be redirected too, so the whole tree has to be
    // copied before references can be mapped.
    EXPECT_EQ(cap->get_component<Probe>()->target.get(), acorn);
    EXPECT_EQ(cap->get_component<Probe>()->label, "cap");

    // The template keeps its own references and never runs.
    Probe* original = acorn_template->get_component<Probe>();
    // Redirecting the copy's references must not write through to the source, or the next copy
    // would start from wrong targets.
    EXPECT_EQ(original->target.get(), acorn_template->find("Cap"));
    EXPECT_TRUE(original->target->is_template());
    EXPECT_EQ(original->awakes, 0);
    EXPECT_EQ(p->awakes, 1);
}

// Settings on the instance replace those of the copied root, while its components and children are
// appended after the copied ones.
TEST_F(ContentSceneFile, AnInstanceOverridesTheCopysRootAndAddsToIt) {
    ASSERT_TRUE(load(content_test::read_file(HO_FIXTURES_DIR "/content/templates.json"), "templates.json"));
    ho::Object* gold = at("Golden Acorn");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->tag(), "Gold");
    EXPECT_EQ(gold->layer(), 7);
    EXPECT_TRUE(near(gold->transform().local_scale(), {2, 2, 2}));
    // Order is part of the check: the copied Probe stays at index 0 and the added Marker follows.
    // The size is asserted first so that both indexes exist.
    ASSERT_EQ(gold->components().size(), 2u);
    EXPECT_NE(dynamic_cast<Probe*>(gold->components()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Marker*>(gold->components()[1].get()), nullptr);
    ASSERT_EQ(gold->child_count(), 2u);
    EXPECT_EQ(gold->child(0)->name(), "Cap");
    EXPECT_EQ(gold->child(1)->name(), "Glow");
    // The reference still leads to this copy's own Cap, so adding components and children has not
    // disturbed the redirected pointers.
    EXPECT_EQ(gold->get_component<Probe>()->target.get(), gold->child(0));
}

// Here references cross two levels of copying: each has to end in the outermost copy, not in the
// template between.
TEST_F(ContentSceneFile, ATemplateMayHoldCopiesOfAnother) {
    ASSERT_TRUE(load(content_test::read_file(HO_FIXTURES_DIR "/content/templates.json"), "templates.json"));
    ho::Object* nut = at("Oak/Nut");
    ho::Object* cap = at("Oak/Nut/Cap");
    ASSERT_NE(nut, nullptr);
    ASSERT_NE(cap, nullptr);
    EXPECT_TRUE(near(nut->transform().local_position(), {0, 4, 0}));
    // Oak's own probe points into the nested copy, so a path may reach through an included
    // template to its children.
    EXPECT_EQ(probe_at("Oak")->target.get(), cap);
    EXPECT_EQ(nut->get_component<Probe>()->target.get(), cap);
    EXPECT_EQ(nut->get_component<Probe>()->partner.get(), cap->get_component<Probe>());
    EXPECT_EQ(cap->get_component<Probe>()->target.get(), nut);
}

// An inactive template copied as active must wake like any other object once its scene is installed.
TEST_F(ContentSceneFile, AnActiveCopyOfAnInactiveTemplateWakes) {
    // "Up" overrides the template's inactive flag, and "Down" says nothing and so inherits it. Eye
    // sits below the root to show that waking reaches children as well.
    ASSERT_TRUE(load(R"({
      "templates": [{"name": "Sleeper", "active": false, "components": [{"class": "Probe"}],
                     "children": [{"name": "Eye", "components": [{"class": "Probe"}]}]}],
      "objects": [{"name": "Up", "template": "Sleeper", "active": true}, {"name": "Down", "template": "Sleeper"}]
    })"));
    EXPECT_TRUE(at("Up")->active_in_hierarchy());
    EXPECT_EQ(probe_at("Up")->awakes, 1);
    EXPECT_EQ(probe_at("Up/Eye")->awakes, 1);
    EXPECT_FALSE(at("Down")->active_self());
    EXPECT_EQ(probe_at("Down")->awakes, 0);
    // No frame is run between this call and the checks, so set_active itself must wake the object
    // and its child.
    at("Down")->set_active(true);
    EXPECT_EQ(probe_at("Down")->awakes, 1);
    EXPECT_EQ(probe_at("Down/Eye")->awakes, 1);
}

TEST_F(ContentSceneFile, AFailedLoadLeavesTheRunningSceneAlone) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Keeper", "components": [{"class": "Probe"}]}]})"));
    // Kept to compare by address later: the same pointer shows the running scene was left in place
    // rather than rebuilt.
    Probe* keeper = probe_at("Keeper");
    // Made after the first load, so it holds only what the second one reports.
    ho::LogCapture log;
    EXPECT_FALSE(load(R"({"objects": [{"name": "Newcomer", "components": [{"class": "Nobody"}]}]})"));
    EXPECT_TRUE(log.contains("level.json:1: Newcomer: no component class 'Nobody'"));
    EXPECT_EQ(probe_at("Keeper"), keeper);
    // Still 1, so the refused load did not wake the running scene's components a second time.
    EXPECT_EQ(keeper->awakes, 1);
    EXPECT_EQ(at("Newcomer"), nullptr);
}

// The loader is called directly here, because load() would hand it a scene that is not yet loaded.
TEST_F(ContentSceneFile, ALoadedSceneIsRefused) {
    ho::Scene& loaded = world.create_empty_scene("running");
    ho::LogCapture log;
    EXPECT_FALSE(ho::load_scene_text(world, loaded, R"({"objects": [{"name": "A"}]})", "level.json"));
    EXPECT_NE(content_test::only_error(log).find("already loaded"), std::string::npos);
    // The refusal has to come before any object is built, or "A" would be left among the roots.
    EXPECT_TRUE(loaded.roots().empty());
}

TEST_F(ContentSceneFile, AMissingFileIsOneErrorNamingIt) {
    ho::Scene scene("test", -1);
    ho::LogCapture log;
    // The path that is opened and the name used in messages are separate arguments; the error must
    // show the second.
    EXPECT_FALSE(ho::load_scene_file(world, scene, HO_FIXTURES_DIR "/content/no_such_scene.json", "scenes/gone.json"));
    // rfind with position 0 tests for a prefix: it returns 0 only when the text starts with the
    // string. No line number follows the name, since nothing was read.
    EXPECT_EQ(content_test::only_error(log).rfind("scenes/gone.json: cannot be read", 0), 0u);
}

// A faulty scene text with the one error line it must give. The texts contain \n where the line
// number matters.
struct BadScene {
    const char* what;
    const char* text;
    int line;
    const char* path;  // empty when the error belongs to no object
    const char* message;
};

// Each fault gives exactly one line, "<file>:<line>: <object path>: <what is wrong>", and stops the load.
TEST_F(ContentSceneFile, EachFaultIsOneLineNamingFileLineAndObject) {
    // When adding a case, put the fault on a line of its own where possible, so that a loader
    // reporting the enclosing object's line would fail.
    const BadScene cases[] = {
        {"bad field value",
         "{\"objects\": [\n"
         "  {\"name\": \"Level\", \"children\": [\n"
         "    {\"name\": \"Player\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "      \"count\": 2,\n"
         "      \"speed\": \"far\"}}]}]}]}",
         5, "Level/Player", "field 'speed' of Probe: expected a number, found \"far\""},
        {"unknown field",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "  \"count\": 1,\n"
         "  \"rnage\": 1}}]}]}",
         3, "A", "Probe has no field 'rnage'"},
        {"unknown class, and a second fault that is never reached",
         "{\"objects\": [\n"
         "  {\"name\": \"A\", \"components\": [\n"
         "    {\"class\": \"Playr\"}]},\n"
         "  {\"name\": \"B\", \"components\": [{\"class\": \"Nobody\"}]}]}",
         3, "A", "no component class 'Playr'"},
        {"missing reference",
         "{\"objects\": [\n"
         "  {\"name\": \"Canvas\"},\n"
         "  {\"name\": \"A\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "    \"target\": \"Canvas/Nope\"}}]}]}",
         4, "A", "field 'target' of Probe: no object at path 'Canvas/Nope'"},
        {"missing item of a reference list",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "  \"targets\": [\"A\", \"Nowhere\"]}}]}]}",
         2, "A", "field 'targets' of Probe: item 1: no object at path 'Nowhere'"},
        {"component reference to an object without that class",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "  \"partner\": \"B\"}}]},\n"
         " {\"name\": \"B\", \"components\": [{\"class\": \"Marker\"}]}]}",
         2, "A", "field 'partner' of Probe: the object 'B' has no component of the field's class"},
        {"missing template",
         "{\"templates\": [{\"name\": \"Acorn\"}],\n"
         " \"objects\": [{\"name\": \"Nut\",\n"
         "   \"template\": \"Acorm\"}]}",
         3, "Nut", "no template named 'Acorm'"},
        {"missing template in a template field",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "  \"spawn\": \"Nope\"}}]}]}",
         2, "A", "field 'spawn' of Probe: no template named 'Nope'"},
        {"a template that includes itself",
         "{\"templates\": [\n"
         "  {\"name\": \"A\", \"children\": [{\"name\": \"Inner\", \"template\": \"B\"}]},\n"
         "  {\"name\": \"B\",\n"
         "   \"template\": \"A\"}]}",
         4, "template B", "template 'A' includes itself (A > B > A)"},
        {"a template path that leaves its template",
         "{\"templates\": [{\"name\": \"Acorn\", \"components\": [{\"class\": \"Probe\", \"fields\": {\n"
         "  \"target\": \"Ground\"}}]}],\n"
         " \"objects\": [{\"name\": \"Ground\"}]}",
         2, "template Acorn", "field 'target' of Probe: no object at path 'Ground'"},
        {"two templates of one name",
         "{\"templates\": [{\"name\": \"Acorn\"},\n"
         "  {\"name\": \"Acorn\"}]}",
         2, "", "a second template named 'Acorn' (the first is on line 1)"},
        {"layer out of range",
         "{\"objects\": [{\"name\": \"Canvas\", \"children\": [\n"
         "  {\"name\": \"Bar\",\n"
         "   \"layer\": 40}]}]}",
         3, "Canvas/Bar", "layer 40 is outside 0..31"},
        {"layer that is no whole number", "{\"objects\": [{\"name\": \"A\", \"layer\": 1.5}]}", 1, "A",
         "\"layer\" must be a whole number in 0..31, found 1.5"},
        {"missing name of a child",
         "{\"objects\": [{\"name\": \"Canvas\", \"children\": [\n"
         "  {\"name\": \"Ok\"},\n"
         "  {\"tag\": \"Nameless\"}]}]}",
         3, "Canvas", "child 1 has no \"name\""},
        {"missing name of a root", "{\"objects\": [\n{\"tag\": \"Player\"}]}", 2, "",
         "object 0 of \"objects\" has no \"name\""},
        {"a name with a slash", "{\"objects\": [{\"name\": \"Canvas/Bar\"}]}", 1, "",
         "the name \"Canvas/Bar\" must be non-empty and free of '/'"},
        {"misspelt key",
         "{\"objects\": [{\"name\": \"A\",\n"
         "  \"positon\": [1, 2, 3]}]}",
         2, "A", "unknown key \"positon\""},
        {"a vector of the wrong length", "{\"objects\": [{\"name\": \"A\", \"scale\": [1, 2]}]}", 1, "A",
         "\"scale\": expected a list of 3 numbers, found [1,2]"},
        {"a whole number field given a fraction",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"class\": \"Probe\", \"fields\": {\"count\": 2.5}}]}]}", 1,
         "A", "field 'count' of Probe: expected a whole number, found 2.5"},
        {"a component without a class", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"fields\": {}}]}]}", 2,
         "A", "a component has no \"class\""},
        {"children that are no list", "{\"objects\": [{\"name\": \"A\", \"children\": {}}]}", 1, "A",
         "\"children\" must be a list, found an object"},
        {"a file that is no object", "[1, 2]", 1, "", "a scene file holds one object"},
        {"unknown top-level key", "{\"objects\": [],\n \"object\": []}", 2, "", "unknown key \"object\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene and a new log capture for each case, so neither objects nor errors carry
        // over from the one before.
        ho::Scene scene("test", -1);
        ho::LogCapture log;
        EXPECT_FALSE(ho::load_scene_text(world, scene, c.text, "scenes/level.json"));
        std::string prefix = "scenes/level.json:" + std::to_string(c.line) + ": ";
        // With an empty path nothing is added, and the message is expected straight after the line
        // number.
        if (*c.path) prefix += std::string(c.path) + ": ";
        std::string line = content_test::only_error(log);
        // The prefix is pinned to the start of the line, while the message may stand anywhere in
        // it.
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }
}

TEST_F(ContentSceneFile, BrokenJsonNamesLineAndColumn) {
    ho::Scene scene("test", -1);
    ho::LogCapture log;
    EXPECT_FALSE(ho::load_scene_text(world, scene, "{\"objects\": [\n  {\"name\": \"A\"}\n  {\"name\": \"B\"}]}", "scenes/level.json"));
    EXPECT_EQ(content_test::only_error(log),
              "scenes/level.json:3: broken JSON at column 3: expected ',' or ']' after a list item, found '{'");
}

// Cut short anywhere, a real scene file is refused with one line, never a crash.
TEST_F(ContentSceneFile, EveryTruncationOfASceneFileIsOneError) {
    std::string text = content_test::read_file(HO_FIXTURES_DIR "/content/templates.json");
    // Index of the brace that closes the whole file. Whatever follows it is not needed for a
    // complete document, so cuts beyond it would load and are left out.
    std::size_t end = text.find_last_of('}');
    ASSERT_NE(end, std::string::npos);
    // Hundreds of expected error lines would bury a real failure's output.
    ho::Log::set_echo(false);
    // The longest piece, of length `end`, lacks just the closing brace. For "{}" and a newline,
    // end is 1 and the pieces are "" and "{". Empty text must be an error too.
    for (std::size_t length = 0; length <= end; ++length) {
        ho::Scene scene("test", -1);
        ho::LogCapture log;
        EXPECT_FALSE(ho::load_scene_text(world, scene, std::string_view(text).substr(0, length), "t.json")) << length;
        EXPECT_EQ(log.errors(), 1u) << length;
    }
    // The echo setting is shared by all tests. EXPECT does not leave the function, so this line is
    // reached after failures; an ASSERT in the loop could skip it and keep later tests silent.
    ho::Log::set_echo(true);
}

}  // namespace

// ---- limits: files a few lines long that would ask for the whole stack or all memory ----

// "T0" ... "T<count-1>", one a line (template i on line i + 2); `body(i)` gives each one's keys
// after its name.
template <typename Body>
std::string chained_templates(int count, Body body, const std::string& objects) {
    std::string text = "{\"templates\": [\n";
    for (int i = 0; i < count; ++i)
        text += fmt::format("  {{\"name\": \"T{}\"{}}}{}\n", i, body(i), i + 1 < count ? "," : "");
    return text + "],\n\"objects\": [" + objects + "]}";
}

// Straight into a scene of its own, so the loader's one line is all the log holds.
bool load_alone(ho::World& world, const std::string& text) {
    ho::Scene scene("test", -1);
    return ho::load_scene_text(world, scene, text, "level.json");
}

// Objects nested `levels` deep on one line, the innermost with `innermost` keys.
std::string nested(int levels, const std::string& innermost) {
    // Gives levels + 1 objects in depth, because Leaf comes inside the last wrapper: nested(2, "")
    // is N0 > N1 > Leaf. `innermost` must start with a comma, as it follows Leaf's name.
    std::string text;
    for (int i = 0; i < levels; ++i) text += fmt::format("{{\"name\": \"N{}\", \"children\": [", i);
    text += "{\"name\": \"Leaf\"" + innermost + "}";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// Holds std::string where BadScene has plain pointers, because these texts are put together at run
// time.
struct OverLimit {
    const char* what;
    std::string text;
    std::string error;  // the start of the one error line
};

TEST_F(ContentSceneFile, TemplatesThatWouldExhaustStackOrMemoryAreOneErrorWithTheLine) {
    // Longer than the template depth limit, so the chain breaks partway and never reaches its last
    // template.
    const int chain = 40;
    const OverLimit cases[] = {
        {"a chain of templates, each including the next",
         chained_templates(chain, [&](int i) { return i + 1 < chain ? fmt::format(", \"template\": \"T{}\"", i + 1) : std::string(); },
                           "{\"name\": \"Start\", \"template\": \"T0\"}"),
         // T31 asks for the 33rd template of the chain.
         fmt::format("level.json:{}: template T31: templates include templates more than {} deep (T0 > ... > T32)",
                     31 + 2, ho::max_template_depth)},
        {"templates that each hold two copies of the next",
         chained_templates(25, [](int i) {
             // Each level doubles the next: T24 is 1 object, T23 is 3, T22 is 7, and T0 comes to
             // 2^25 - 1, or 33,554,431. The chain is only 25 long, so the depth limit for
             // templates does not stop it first.
             return i < 24 ? fmt::format(", \"children\": [{{\"name\": \"a\", \"template\": \"T{0}\"}}, {{\"name\": \"b\", \"template\": \"T{0}\"}}]", i + 1)
                           : std::string();
         }, "{\"name\": \"Start\", \"template\": \"T0\"}"),
         "level.json:"},
        {"copies of deep templates nesting deeper than any file can",
         chained_templates(2, [](int i) {
             return fmt::format(", \"children\": [{}]", nested(120, i == 0 ? "" : ", \"template\": \"T0\""));
         }, nested(20, ", \"template\": \"T1\"")),
         "level.json:5: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ho::LogCapture log;
        EXPECT_FALSE(load_alone(world, c.text));
        const std::string error = content_test::only_error(log);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The test above pins where the error is; this one pins which limit it names, so that one limit
// cannot stand in for another.
TEST_F(ContentSceneFile, EachLimitNamesWhatItCounts) {
    ho::LogCapture log;
    // The object list is empty, so the count must include the objects made while building the
    // templates themselves.
    std::string doubling = chained_templates(25, [](int i) {
        return i < 24 ? fmt::format(", \"children\": [{{\"name\": \"a\", \"template\": \"T{0}\"}}, {{\"name\": \"b\", \"template\": \"T{0}\"}}]", i + 1)
                      : std::string();
    }, "");
    EXPECT_FALSE(load_alone(world, doubling));
    // The number comes from the loader's constant, so the check follows a change of the limit as
    // long as the file still goes past it.
    EXPECT_NE(content_test::only_error(log).find(fmt::format("the file makes more than {} objects", ho::max_objects_per_file)),
              std::string::npos);
    // The same capture is used twice, and the first error must go before only_error looks for a
    // single line again.
    log.clear();
    EXPECT_FALSE(load_alone(world, chained_templates(2, [](int i) {
        return fmt::format(", \"children\": [{}]", nested(120, i == 0 ? "" : ", \"template\": \"T0\""));
    }, nested(20, ", \"template\": \"T1\""))));
    EXPECT_NE(content_test::only_error(log).find(fmt::format("nests objects more than {} deep", ho::max_object_depth)),
              std::string::npos);
}

TEST_F(ContentSceneFile, FilesJustInsideTheLimitsLoad) {
    ho::LogCapture log;
    // 32 templates in a chain, and a copy of a 239-deep template tree 16 levels down: 254 in all.
    EXPECT_TRUE(load_alone(world, chained_templates(ho::max_template_depth,
                                       [](int i) { return i + 1 < ho::max_template_depth ? fmt::format(", \"template\": \"T{}\"", i + 1) : std::string(); },
                                       "{\"name\": \"Start\", \"template\": \"T0\"}")));
    EXPECT_TRUE(load_alone(world, chained_templates(2, [](int i) {
        // T0 is 1 + 119 = 120 deep, and T1 is 1 + 118 + 120 = 239. The 15 wrappers below bring the
        // copy to 254.
        return fmt::format(", \"children\": [{}]", nested(118, i == 0 ? "" : ", \"template\": \"T0\""));
    }, nested(15, ", \"template\": \"T1\""))));
    // Prints the captured lines on failure, as they say which limit was hit.
    EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
}

// Both files would block or never end if simply read, so the loader has to check the kind of file
// before opening or reading it.
TEST_F(ContentSceneFile, ADeviceOrAPipeIsOneErrorNotAHang) {
    content_test::TempFolder folder;
    const auto device = folder.path() / "device.json";
    const auto pipe = folder.path() / "pipe.json";
    // /dev/zero never reports an end of file, so reading it whole would not finish. It is reached
    // through a link, so the check must look at the link's target.
    std::filesystem::create_symlink("/dev/zero", device);
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. If the
    // pipe could not be made, the loader would report a missing file instead, hence the ASSERT.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& [file, why] : {std::pair{device, "is a device, not a file"}, std::pair{pipe, "is a pipe, not a file"}}) {
        SCOPED_TRACE(why);
        ho::Scene scene("test", -1);
        ho::LogCapture log;
        EXPECT_FALSE(ho::load_scene_file(world, scene, file, "scenes/level.json"));
        // The std::string comes first because two character pointers cannot be added.
        EXPECT_EQ(content_test::only_error(log).rfind(std::string("scenes/level.json: ") + why, 0), 0u);
    }
}
