// The frame's passes visit only the components whose class has a body for them, and lookups by tag
// read an index: both must give what a walk over every component and object would give.

#include "core_test_support.h"

#include <map>

using namespace core_test;
using ho::Component;
using ho::Object;
using ho::Scene;
using ho::SceneRequest;
using ho::World;

namespace {

class DispatchTest : public CoreTest {};

// A part with no per-frame work, as most of a woodland is.
class Still : public ho::ComponentOf<Still> {
public:
    void start() override { note("still", "start"); }
};

class LateOnly : public ho::ComponentOf<LateOnly> {
public:
    explicit LateOnly(std::string label = "late_only") : label(std::move(label)) {}
    void late_update() override { note(label, "late_update"); }
    std::string label;
};

// Inherits its hooks from a component class it derives from, through ComponentOf.
class Walker : public ho::ComponentOf<Walker> {
public:
    void update() override { note(label(), "update"); }
    virtual std::string label() const { return "walker"; }
};
class Runner : public ho::ComponentOf<Runner, Walker> {
public:
    std::string label() const override { return "runner"; }
};

// Derives without naming itself, so it keeps Walker's clone and Walker's idea of its hooks.
class Jumper : public Walker {
public:
    void fixed_update() override { note("jumper", "fixed_update"); }
    std::string label() const override { return "jumper"; }
};

// Writes its class's own hooks straight on Component, without ComponentOf.
class Plain : public Component {
public:
    void update() override { note("plain", "update"); }
    std::unique_ptr<Component> clone() const override { return std::make_unique<Plain>(*this); }
};

// Changes the rest of the frame from its update: later components are checked when they are reached.
class Switcher : public ho::ComponentOf<Switcher> {
public:
    void update() override {
        note("switcher", "update");
        if (off) off->set_enabled(false);
        if (on) on->set_enabled(true);
        if (sleeper) sleeper->set_active(false);
        if (doomed) world().destroy(doomed);
        if (target && !added) added = target->add_component<Probe>("added");
        off = on = nullptr;
        sleeper = doomed = nullptr;
    }
    Component* off = nullptr;
    Component* on = nullptr;
    Object* sleeper = nullptr;
    Object* doomed = nullptr;
    Object* target = nullptr;
    Probe* added = nullptr;
};

// What a walk over every live object gives for a tag, in creation order.
std::vector<Object*> walk_for_tag(const World& world, std::string_view tag) {
    std::vector<Object*> out;
    for (Object* o : world.objects())
        if (o->active_in_hierarchy() && !o->destroy_pending() && o->tag() == tag) out.push_back(o);
    return out;
}

void expect_index_matches_walk(const World& world, const std::vector<std::string_view>& tags) {
    for (std::string_view tag : tags) {
        SCOPED_TRACE(std::string(tag));
        std::vector<Object*> walked = walk_for_tag(world, tag);
        EXPECT_EQ(world.find_all_with_tag(tag), walked);
        EXPECT_EQ(world.find_with_tag(tag), walked.empty() ? nullptr : walked.front());
    }
}

}  // namespace

TEST_F(DispatchTest, ClassesReportTheHooksTheyOrTheirBasesOverride) {
    using P = Component::FramePass;
    const unsigned all = P::update_pass | P::fixed_update_pass | P::late_update_pass;
    struct Case {
        const char* name;
        std::unique_ptr<Component> component;
        unsigned passes;
    };
    Case cases[] = {
        {"no hooks", std::make_unique<Still>(), 0u},
        {"late only", std::make_unique<LateOnly>(), P::late_update_pass},
        {"every hook", std::make_unique<Probe>(), all},
        {"hook from the base class", std::make_unique<Runner>(), P::update_pass},
        {"subclass keeping its base's ComponentOf", std::make_unique<Jumper>(), all},
        {"without ComponentOf", std::make_unique<Plain>(), all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.component->frame_passes(), c.passes);
    }
}

TEST_F(DispatchTest, EachPassRunsItsComponentsInOrderAmongStillOnes) {
    for (int i = 0; i < 3; ++i) world.create_object("Rock")->add_component<Still>();
    Object* a = world.create_object("A");
    a->add_component<Still>();
    a->add_component<LateOnly>("a");
    a->add_component<Probe>("p");
    world.create_object("Tree")->add_component<Still>();
    world.create_object("B")->add_component<Runner>();
    world.create_object("C")->add_component<Jumper>();
    world.create_object("D")->add_component<Plain>();
    world.create_object("E")->add_component<LateOnly>("e");

    world.step(0.02);
    EXPECT_EQ(entries_ending("fixed_update"), (std::vector<std::string>{"p.fixed_update", "jumper.fixed_update"}));
    EXPECT_EQ(entries_ending("update"),
              (std::vector<std::string>{"p.update", "runner.update", "jumper.update", "plain.update"}));
    EXPECT_EQ(entries_ending("late_update"),
              (std::vector<std::string>{"a.late_update", "p.late_update", "e.late_update"}));
    // The still parts start like any other.
    EXPECT_EQ(count_of("still.start"), 5u);
    EXPECT_EQ(log.errors(), 0u);
}

// Enabled and active are read at each call; a component added mid-frame starts the next frame; an
// object destroyed mid-frame runs no further hook.
TEST_F(DispatchTest, ChangesMadeDuringAPassHoldWhenTheLaterComponentsAreReached) {
    Switcher* switcher = world.create_object("Switch")->add_component<Switcher>();
    world.create_object("Rock")->add_component<Still>();
    Probe* off = world.create_object("Off")->add_component<Probe>("off");
    Probe* on = world.create_object("On")->add_component<Probe>("on");
    Object* sleeper = world.create_object("Sleeper");
    sleeper->add_component<Probe>("sleeper");
    Object* doomed = world.create_object("Doomed");
    doomed->add_component<LateOnly>("doomed");
    Object* target = world.create_object("Target");
    target->add_component<Still>();
    world.step(1.0 / 60.0);
    on->set_enabled(false);
    journal().clear();

    switcher->off = off;
    switcher->on = on;
    switcher->sleeper = sleeper;
    switcher->doomed = doomed;
    switcher->target = target;
    world.step(1.0 / 60.0);
    // The physics step came before the switch.
    EXPECT_EQ(hooks_of("off", {"update", "late_update", "on_disable"}), (std::vector<std::string>{"on_disable"}));
    // Enabled again before its turn: it runs this very frame.
    EXPECT_EQ(hooks_of("on"), (std::vector<std::string>{"on_enable", "update", "late_update"}));
    EXPECT_EQ(hooks_of("sleeper", {"update", "late_update", "on_disable"}), (std::vector<std::string>{"on_disable"}));
    EXPECT_EQ(hooks_of("added"), (std::vector<std::string>{"awake", "on_enable"}));
    EXPECT_TRUE(hooks_of("doomed").empty());

    journal().clear();
    world.step(1.0 / 60.0);
    EXPECT_EQ(hooks_of("added", {"start", "update", "late_update"}),
              (std::vector<std::string>{"start", "update", "late_update"}));
    EXPECT_TRUE(hooks_of("doomed").empty());
    EXPECT_EQ(entries_ending("late_update"), (std::vector<std::string>{"on.late_update", "added.late_update"}));
    EXPECT_EQ(log.errors(), 0u);
}

// A component removed on its own leaves the pass lists with its object's other parts still running,
// and the lists drop every part of an unloaded scene.
TEST_F(DispatchTest, RemovedComponentsLeaveEveryPass) {
    world.set_build_scenes({"Menu", "Level"});
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest& request) {
        Object* o = scene.create_root(w, request.name);
        o->add_component<Still>();
        o->add_component<Probe>(request.name);
        return true;
    });
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    Object* both = world.create_object("Both");
    Probe* gone = both->add_component<Probe>("gone");
    both->add_component<LateOnly>("stays");
    world.step(0.02);
    world.destroy(gone);
    world.step(0.02);
    journal().clear();
    world.step(0.02);
    EXPECT_TRUE(hooks_of("gone").empty());
    EXPECT_EQ(entries_ending("late_update"), (std::vector<std::string>{"Level.late_update", "stays.late_update"}));

    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    world.step(0.02);
    journal().clear();
    world.step(0.02);
    EXPECT_EQ(entries_ending("update"), (std::vector<std::string>{"Menu.update"}));
    EXPECT_EQ(entries_ending("late_update"), (std::vector<std::string>{"Menu.late_update"}));
}

// Tags set and changed in any order, on objects made, copied, destroyed, made persistent and
// unloaded: the index answers as the walk does, in creation order.
TEST_F(DispatchTest, TagLookupsAnswerAsAWalkOverEveryObjectDoes) {
    world.set_build_scenes({"Menu", "Level"});
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest&) {
        for (int i = 0; i < 4; ++i) scene.create_root(w, "Tree")->set_tag(i % 2 ? "tree" : "food");
        Object* den = scene.create_root(w, "Den");
        den->create_child("Pup")->set_tag("partner");
        den->set_tag("partner");
        return true;
    });
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    const std::vector<std::string_view> tags = {"tree", "food", "partner", "Untagged", "none"};
    expect_index_matches_walk(world, tags);

    std::vector<Object*> made;
    for (int i = 0; i < 6; ++i) made.push_back(world.create_object("Made"));
    // Later objects tagged first: the index still keeps creation order.
    made[4]->set_tag("partner");
    made[1]->set_tag("partner");
    made[3]->set_tag("food");
    made[3]->set_tag("partner");
    made[5]->set_tag("tree");
    made[5]->set_tag("Untagged");
    made[2]->set_tag("tree");
    made[2]->set_active(false);
    expect_index_matches_walk(world, tags);

    Object* copy = world.instantiate(*made[1]);
    world.find_with_tag("partner")->set_tag("food");
    world.destroy(made[4]);
    expect_index_matches_walk(world, tags);

    world.step(1.0 / 60.0);
    expect_index_matches_walk(world, tags);
    copy->mark_persistent();
    made[2]->set_active(true);
    expect_index_matches_walk(world, tags);

    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    expect_index_matches_walk(world, tags);
    // Kept from before the load, so made before the scene's own objects.
    EXPECT_EQ(world.find_with_tag("partner"), copy);
    copy->set_tag("tree");
    EXPECT_EQ(world.find_with_tag("tree"), copy);
    expect_index_matches_walk(world, tags);
}
