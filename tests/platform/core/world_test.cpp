// Objects in the world: destruction now and after a delay, lookups, references, scene loads and what
// survives them, copies of object trees, and the checks on bad input.

#include "core_test_support.h"

#include <climits>
#include <functional>

using namespace core_test;
using ho::Object;
using ho::Ref;
using ho::Scene;
using ho::SceneRequest;
using ho::World;

namespace {

// Drives a world frame by frame and checks which objects exist, can be found and have had their
// hooks run. Probes write their hooks to a shared journal under a label, and most checks read that
// journal or the count of logged errors, so tests clear both after their setup where earlier
// entries would mix in. Destroys and scene loads asked for during a frame take effect at its end,
// which is why a step usually stands between a request and its check. Reference objects are used
// to see whether something is gone, because a raw pointer cannot tell.
class WorldTest : public CoreTest {};

constexpr double frame = 1.0 / 60.0;

// Points at other objects; registered so copies re-point its fields.
class Linker : public ho::ComponentOf<Linker> {
public:
    Ref<Object> target;
    Ref<Probe> peer;
    std::vector<Ref<Object>> targets;
    Ref<Object> unlisted;  // not a registered field: a copy keeps the original's target
};

// Runs from the fixture's SetUp, so the same type is added to the global registry again for each
// test of that fixture in one process. A field left out here is copied without being re-pointed.
void register_linker() {
    ho::Registry::global()
        .add<Linker>("CoreTestLinker")
        .field("target", &Linker::target)
        .field("peer", &Linker::peer)
        .field("targets", &Linker::targets);
}

// Keeps itself across scene loads from its awake, as a game-wide manager does.
class Keeper : public ProbeOf<Keeper> {
public:
    using ProbeOf::ProbeOf;
    // The base call comes first so the journal still gets its "awake" entry. Marking here, rather
    // than after the load, changes the scene's roots while they are being woken.
    void awake() override {
        ProbeOf::awake();
        object().mark_persistent();
    }
};

// Leaves something behind when it goes, as a broken nut drops its shell.
class Dropper : public ProbeOf<Dropper> {
public:
    using ProbeOf::ProbeOf;
    // Creates an object while another is being removed, so the world's object list grows in the
    // middle of a removal. Two tests depend on this: one destroys a single nut, the other replaces
    // a whole scene.
    void on_destroy() override {
        ProbeOf::on_destroy();
        Object* debris = world().create_object("Debris");
        debris->set_tag("Debris");
        debris->add_component<Probe>("debris");
    }
};

// Two scenes: "Menu" (build index 0) and "Level" (1), each with a few probed objects.
void use_two_scenes(World& world) {
    // The position in this list is the build index.
    world.set_build_scenes({"Menu", "Level"});
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest& request) {
        // The builder goes by name alone, so a load by index works only because the world fills in
        // the name from the build list.
        if (request.name == "Menu") {
            scene.create_root(w, "Title")->add_component<Probe>("title");
            // Music stands between two other roots on purpose: it leaves the scene's list during
            // its awake, and Buttons after it must not be skipped.
            scene.create_root(w, "Music")->add_component<Keeper>("music");
            scene.create_root(w, "Buttons")->add_component<Probe>("buttons");
            return true;
        }
        if (request.name == "Level") {
            Object* ground = scene.create_root(w, "Ground");
            ground->add_component<Probe>("ground");
            ground->create_child("Squirrel")->add_component<Probe>("squirrel");
            return true;
        }
        ho::log_error("no scene named '{}'", request.name);
        // False makes the world keep its present scene. The error logged here adds to the world's
        // own.
        return false;
    });
}

}  // namespace

// ---- destruction -------------------------------------------------------------------------------

TEST_F(WorldTest, DestroyAfterADelayRemovesAtTheEndOfTheFrameThatReachesIt) {
    Object* nut = world.create_object("Nut");
    nut->add_component<Probe>("nut");
    Object* shell = nut->create_child("Shell");
    shell->add_component<Probe>("shell");
    // The references are taken before the destroy, since afterwards the raw pointers must no
    // longer be followed.
    Ref<Object> nut_ref(nut);
    Ref<Object> shell_ref(shell);
    Ref<Probe> probe_ref(nut->get_component<Probe>());

    world.destroy(nut, 0.5f);
    world.run_frames(29);  // 0.483 s
    ASSERT_TRUE(nut_ref);
    // A delayed destroy does not count as pending while its delay runs, and the object can still
    // be found as usual.
    EXPECT_FALSE(nut->destroy_pending());
    EXPECT_EQ(count_of("nut.on_destroy"), 0u);
    EXPECT_EQ(world.find_with_tag("Untagged"), nut);

    world.step(frame);  // 0.5 s
    EXPECT_FALSE(nut_ref);
    EXPECT_FALSE(shell_ref);
    // Destroying an object takes its children and components with it, and references to any of
    // them turn null.
    EXPECT_FALSE(probe_ref);
    EXPECT_EQ(probe_ref.get(), nullptr);
    EXPECT_EQ(count_of("nut.on_destroy"), 1u);
    EXPECT_EQ(count_of("shell.on_destroy"), 1u);
    EXPECT_TRUE(world.objects().empty());
    EXPECT_EQ(world.find("Nut"), nullptr);
}

TEST_F(WorldTest, DestroyNowKeepsTheObjectReadableUntilTheFrameEnds) {
    // Destroys its victim in update and then looks at the reference twice: straight after the call
    // and again in late_update, when the rest of the frame's updates have run.
    struct Breaker : ho::ComponentOf<Breaker> {
        void update() override {
            if (!victim) return;
            world().destroy(victim);
            still_there_in_update = static_cast<bool>(victim_ref);
        }
        void late_update() override { still_there_in_late_update = static_cast<bool>(victim_ref); }
        // The raw pointer is used to make the request, the reference to see the result, as only
        // the reference becomes null.
        Object* victim = nullptr;
        Ref<Object> victim_ref;
        bool still_there_in_update = false;
        bool still_there_in_late_update = false;
    };
    Object* victim = world.create_object("Victim");
    victim->add_component<Probe>("victim");
    Breaker* breaker = world.create_object("Breaker")->add_component<Breaker>();
    breaker->victim = victim;
    breaker->victim_ref.reset(victim);
    // One step covers it all: update asks, late_update looks, and the removal follows at the end
    // of the same frame.
    world.step(frame);
    EXPECT_TRUE(breaker->still_there_in_update);
    EXPECT_TRUE(breaker->still_there_in_late_update);
    EXPECT_FALSE(breaker->victim_ref);
    EXPECT_EQ(hooks_of("victim").back(), "on_destroy");
    EXPECT_EQ(world.objects().size(), 1u);
}

TEST_F(WorldTest, DestroyedComponentLeavesItsObjectAndSiblingsRunning) {
    Object* object = world.create_object("O");
    Probe* doomed = object->add_component<Probe>("doomed");
    Probe* kept = object->add_component<Probe>("kept");
    Ref<Probe> doomed_ref(doomed);
    world.step(frame);
    // Asked for between frames, the destroy is carried out by the next step.
    world.destroy(doomed);
    world.step(frame);
    EXPECT_FALSE(doomed_ref);
    EXPECT_EQ(object->components().size(), 1u);
    EXPECT_EQ(object->get_component<Probe>(), kept);
    EXPECT_EQ(hooks_of("doomed").back(), "on_destroy");
    world.step(frame);
    // Three steps give three updates, so the sibling did not miss the frame in which the other
    // probe was removed.
    EXPECT_EQ(kept->updates, 3);
}

TEST_F(WorldTest, ObjectMadeByAnOnDestroyLivesOn) {
    Object* nut = world.create_object("Nut");
    nut->add_component<Dropper>("nut");
    world.step(frame);
    world.destroy(nut);
    // The nut's on_destroy runs in this step and creates the debris after the updates are over.
    world.step(frame);
    Object* debris = world.find_with_tag("Debris");
    ASSERT_NE(debris, nullptr);
    world.step(frame);
    // The list holds each hook once, which shows that the debris got its first start and update in
    // the following frame, not in the one that made it.
    EXPECT_EQ(hooks_of("debris", {"awake", "on_enable", "start", "update", "late_update"}),
              (std::vector<std::string>{"awake", "on_enable", "start", "update", "late_update"}));
}

// ---- lookups and references --------------------------------------------------------------------

TEST_F(WorldTest, LookupsSkipInactiveObjects) {
    // Three acorns in a fixed order: a root that is put to sleep, one under a shelf that is put to
    // sleep, and one awake. Results that list several objects are compared in this order.
    Object* asleep = world.create_object("Acorn");
    asleep->set_tag("Acorn");
    asleep->add_component<Probe>("asleep");
    Object* shelf = world.create_object("Shelf");
    Object* on_shelf = shelf->create_child("Acorn");
    on_shelf->set_tag("Acorn");
    on_shelf->add_component<Probe>("shelved");
    Object* awake = world.create_object("Acorn");
    awake->set_tag("Acorn");
    Probe* awake_probe = awake->add_component<Probe>("awake");
    // Switched off only after the probes were added, so the lookups skip them for being inactive
    // and not for lacking a component.
    asleep->set_active(false);
    shelf->set_active(false);

    EXPECT_EQ(world.find_with_tag("Acorn"), awake);
    EXPECT_EQ(world.find_all_with_tag("Acorn"), std::vector<Object*>{awake});
    EXPECT_EQ(world.find_object_of_type<Probe>(), awake_probe);
    EXPECT_EQ(world.find_objects_of_type<Probe>(), std::vector<Probe*>{awake_probe});
    // The first root of that name is asleep; the lookup goes on to the one awake.
    EXPECT_EQ(world.find("Acorn"), awake);
    // The acorn on the shelf is still active itself; its inactive parent is what hides it.
    EXPECT_EQ(world.find("Shelf/Acorn"), nullptr);

    shelf->set_active(true);
    EXPECT_EQ(world.find("Shelf/Acorn"), on_shelf);
    // With the shelf awake, its acorn comes before the later root in the results.
    EXPECT_EQ(world.find_all_with_tag("Acorn"), (std::vector<Object*>{on_shelf, awake}));
    awake->set_active(false);
    EXPECT_EQ(world.find_with_tag("Acorn"), on_shelf);
    EXPECT_EQ(world.find_object_of_type<Probe>()->label, "shelved");
    EXPECT_EQ(world.find_with_tag("Nothing"), nullptr);
}

TEST_F(WorldTest, PathLookupFollowsTheActiveBranchOfRepeatedNames) {
    Object* first = world.create_object("Canvas");
    // The first "Panel" is asleep and has no "Bar". A search that stopped at the first matching
    // name would find neither the panel nor the bar.
    first->create_child("Panel")->set_active(false);
    Object* second_panel = first->create_child("Panel");
    Object* bar = second_panel->create_child("Bar");
    EXPECT_EQ(world.find("Canvas/Panel"), second_panel);
    EXPECT_EQ(world.find("Canvas/Panel/Bar"), bar);
    // A path that matches only in part gives null, not the last object it reached.
    EXPECT_EQ(world.find("Canvas/Missing"), nullptr);
    EXPECT_EQ(world.find(""), nullptr);
}

TEST_F(WorldTest, LookupSeesObjectsMadeThisFrameAndNotThoseOfAReplacedScene) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    Object* made = world.create_object("Made");
    made->set_tag("Made");
    // No frame has run since the object was made and tagged, so lookups may not depend on a step
    // to bring them up to date.
    EXPECT_EQ(world.find_with_tag("Made"), made);
    EXPECT_NE(world.find("Ground/Squirrel"), nullptr);
    // "Made" was created in the Level scene and goes with it, and the lookups must forget it at
    // once, again without a step.
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    EXPECT_EQ(world.find_with_tag("Made"), nullptr);
    EXPECT_EQ(world.find("Ground/Squirrel"), nullptr);
    EXPECT_NE(world.find("Title"), nullptr);
}

TEST_F(WorldTest, ReferenceTakenEarlierStillReadsAfterDeactivationAndIsNullAfterDestruction) {
    Object* object = world.create_object("Hud");
    Probe* probe = object->add_component<Probe>("hud");
    // A marker value, to prove later that the reference still reads this same probe.
    probe->updates = 42;
    Ref<Probe> ref(probe);
    Ref<Object> object_ref(object);
    object->set_active(false);
    // Once asleep the probe is hidden from lookups, but a reference taken earlier still reaches
    // it. Code that needs a sleeping object has to take its reference first.
    EXPECT_EQ(world.find_object_of_type<Probe>(), nullptr);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->updates, 42);
    EXPECT_EQ(ref->label, "hud");
    EXPECT_EQ(object_ref->name(), "Hud");
    world.destroy(object);
    world.step(frame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(object_ref);
    // After destruction the arrow gives a null pointer, so callers have to test the reference
    // before they use it.
    EXPECT_EQ(ref.operator->(), nullptr);
}

// ---- scenes ------------------------------------------------------------------------------------

TEST_F(WorldTest, PersistentObjectSurvivesASceneLoadAndKeepsRunning) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    Object* music = world.find("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->persistent());
    Keeper* keeper = music->get_component<Keeper>();
    Counter* counter = music->add_component<Counter>();
    // The timer is set to run out after the load: 10 frames pass before it and 0.5 s takes about
    // 30. It must fire just once, with the scene changed in between.
    counter->invoke("Bump", 0.5f);
    Ref<Object> title(world.find("Title"));
    world.run_frames(10);
    int updates_before = keeper->updates;

    world.load_scene(1);
    // load_scene only notes the request; the old scene stays in place until the step below ends.
    EXPECT_TRUE(world.load_pending());
    world.step(frame);
    EXPECT_FALSE(world.load_pending());
    ASSERT_NE(world.active_scene(), nullptr);
    EXPECT_EQ(world.active_scene()->name(), "Level");
    EXPECT_EQ(world.active_scene()->build_index(), 1);
    EXPECT_FALSE(title);
    EXPECT_EQ(count_of("title.on_destroy"), 1u);
    EXPECT_EQ(count_of("buttons.on_destroy"), 1u);
    EXPECT_EQ(count_of("music.on_destroy"), 0u);
    EXPECT_EQ(world.find("Music"), music);

    world.run_frames(30);
    // 31 is the frame that carried out the load plus the 30 after it, so the keeper missed no
    // update.
    EXPECT_EQ(keeper->updates, updates_before + 31);
    EXPECT_EQ(counter->bumps, 1);
    // Surviving a load is not a new life: neither awake nor start runs again.
    EXPECT_EQ(count_of("music.awake"), 1u);
    EXPECT_EQ(count_of("music.start"), 1u);
    EXPECT_EQ(world.objects().size(), 3u);  // Music, Ground, Squirrel
}

// The music root marks itself persistent in its awake, while the scene's roots are being woken:
// the root after it must still wake.
TEST_F(WorldTest, RootMovedToPersistenceDuringLoadDoesNotHideTheNextRoot) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    // An immediate load wakes and enables but does not start anything. A skipped root would leave
    // this list empty.
    EXPECT_EQ(hooks_of("buttons"), (std::vector<std::string>{"awake", "on_enable"}));
    Object* buttons = world.find("Buttons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->active_in_hierarchy());
    world.step(frame);
    EXPECT_EQ(count_of("buttons.update"), 1u);
}

TEST_F(WorldTest, PersistentChildIsMovedToTheRootAndKeepsItsWorldPlace) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    Object* ground = world.find("Ground");
    ground->transform().set_position({5.0f, 0.0f, 0.0f});
    Object* squirrel = world.find("Ground/Squirrel");
    squirrel->transform().set_local_position({0.0f, 1.0f, 0.0f});
    // Marking a child takes it out from under its parent, so the ground itself is not kept. The
    // world place is (5, 0, 0) plus (0, 1, 0), that is (5, 1, 0).
    squirrel->mark_persistent();
    EXPECT_EQ(squirrel->parent(), nullptr);
    EXPECT_TRUE(squirrel->persistent());
    EXPECT_NEAR(glm::distance(squirrel->transform().position(), ho::vec3(5.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    // It is now found by its bare name, as a root, and it is the same object as before the load.
    EXPECT_EQ(world.find("Squirrel"), squirrel);
    EXPECT_EQ(count_of("squirrel.on_destroy"), 0u);
    EXPECT_EQ(count_of("ground.on_destroy"), 1u);
}

// A destroy asked for just before a load must still happen, even for an object the load keeps.
TEST_F(WorldTest, PersistentObjectDestroyedJustBeforeALoadIsStillRemoved) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    Ref<Object> music(world.find("Music"));
    ASSERT_TRUE(music);
    world.destroy(music.get());
    // The load keeps persistent objects, so the earlier request must outlast it. The removal is
    // checked after the next step.
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    world.step(frame);
    EXPECT_FALSE(music);
    EXPECT_EQ(count_of("music.on_destroy"), 1u);
    EXPECT_TRUE(world.persistent_scene().roots().empty());
}

TEST_F(WorldTest, RootMadeInThePersistentSceneStaysThere) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    // Created straight in the persistent scene, without a call to mark_persistent.
    Object* hud = world.persistent_scene().create_root(world, "Hud");
    hud->add_component<Probe>("hud");
    EXPECT_TRUE(hud->persistent());
    EXPECT_EQ(hud->scene(), &world.persistent_scene());
    // A scene's own find searches that scene alone, while the world's find below also reaches the
    // persistent one.
    EXPECT_EQ(world.active_scene()->find("Hud"), nullptr);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    EXPECT_EQ(world.find("Hud"), hud);
    world.step(frame);
    EXPECT_EQ(count_of("hud.update"), 1u);
    EXPECT_EQ(count_of("hud.on_destroy"), 0u);
}

// A load to request from inside an update, with the scene, build index and exact number of logged
// errors expected afterwards.
struct LoadCase {
    const char* name;
    std::function<void(World&)> request;
    const char* expected_scene;
    int expected_index;
    std::size_t expected_errors;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SceneLoads : public CoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SceneLoads, LoadsAtTheEndOfTheFrameOrKeepsTheCurrentScene) {
    const LoadCase& c = GetParam();
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    world.step(frame);
    // Clears what the first load and frame left, so the counts below belong to the request alone.
    log.clear();
    journal().clear();

    struct Requester : ho::ComponentOf<Requester> {
        void update() override {
            // The request is moved out of the member before it is called, so it is made just once
            // and the function being run is no longer held by the component.
            if (request) std::exchange(request, nullptr)(world());
        }
        void late_update() override { note("requester", "late_update"); }
        std::function<void(World&)> request;
    };
    Object* host = world.find("Title");
    host->add_component<Requester>()->request = c.request;
    world.step(frame);  // starts the requester, which asks in its update
    EXPECT_EQ(log.errors(), c.expected_errors);
    ASSERT_NE(world.active_scene(), nullptr);
    EXPECT_EQ(world.active_scene()->name(), c.expected_scene);
    EXPECT_EQ(world.active_scene()->build_index(), c.expected_index);
    EXPECT_FALSE(world.load_pending());
    if (std::string(c.expected_scene) == "Level") {
        // The old scene's components ran the whole frame; the new ones are awake and enabled, not started.
        EXPECT_EQ(count_of("requester.late_update"), 1u);
        // The order proves that the load waited: the last hook of the old frame comes before the
        // first sign of the old scene being taken down.
        EXPECT_LT(last_index("requester.late_update"), first_index("title.on_disable"));
        EXPECT_EQ(hooks_of("squirrel"), (std::vector<std::string>{"awake", "on_enable"}));
        world.step(frame);
        EXPECT_EQ(count_of("squirrel.start"), 1u);
    } else {
        // A failed load must leave the current scene's objects alone.
        EXPECT_EQ(count_of("title.on_destroy"), 0u);
    }
}

// Two build scenes make 0 and 1 the valid indexes, so 2 is the first one too high. A load by name
// also has to end with the build index, here 1 for "Level".
INSTANTIATE_TEST_SUITE_P(
    Core, SceneLoads,
    ::testing::Values(LoadCase{"by_index", [](World& w) { w.load_scene(1); }, "Level", 1, 0},
                      LoadCase{"by_name", [](World& w) { w.load_scene("Level"); }, "Level", 1, 0},
                      LoadCase{"index_too_high", [](World& w) { w.load_scene(2); }, "Menu", 0, 1},
                      LoadCase{"index_negative", [](World& w) { w.load_scene(-1); }, "Menu", 0, 1},
                      // The builder says why, the world that it kept the scene.
                      LoadCase{"unknown_name", [](World& w) { w.load_scene("Attic"); }, "Menu", 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, SceneReloadsByIndexWithFreshObjects) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({1, "Level"}));
    // A reference rather than a pointer: the new ground may be given the old one's memory, so
    // comparing addresses would prove nothing.
    Ref<Object> first_ground(world.find("Ground"));
    world.load_scene(1);
    world.step(frame);
    EXPECT_FALSE(first_ground);
    EXPECT_NE(world.find("Ground"), nullptr);
    // One awake for each of the two loads.
    EXPECT_EQ(count_of("ground.awake"), 2u);
}

// Loading at once is for start-up; from inside a frame it would pull the objects out from under the
// loop that is running them.
TEST_F(WorldTest, ImmediateLoadFromInsideAFrameIsRefused) {
    use_two_scenes(world);
    ASSERT_TRUE(world.load_scene_now({0, "Menu"}));
    struct Hasty : ho::ComponentOf<Hasty> {
        void update() override {
            if (!asked) {
                asked = true;
                result = world().load_scene_now({1, "Level"});
            }
        }
        bool asked = false;
        // Starts as true, so a load that was never tried cannot pass for one that was refused.
        bool result = true;
    };
    Hasty* hasty = world.find("Title")->add_component<Hasty>();
    world.run_frames(3);
    EXPECT_TRUE(hasty->asked);
    EXPECT_FALSE(hasty->result);
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_EQ(world.active_scene()->name(), "Menu");
    // Three updates in three frames: the refused load cut none of them short.
    EXPECT_EQ(count_of("title.update"), 3u);
}

// Components that leave objects behind in their on_destroy, while their whole scene is replaced:
// what they leave goes with the scene, and nothing the world keeps points at freed objects.
TEST_F(WorldTest, ObjectsMadeWhileASceneUnloadsGoWithIt) {
    // Five roots that each create an object while being destroyed make the lists grow repeatedly
    // during the unload. They share the label "nut", so their hooks are counted together.
    world.set_build_scenes({"Orchard", "Level"});
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest& request) {
        if (request.name == "Orchard")
            for (int i = 0; i < 5; ++i) scene.create_root(w, "Nut" + std::to_string(i))->add_component<Dropper>("nut");
        else
            scene.create_root(w, "Ground")->add_component<Probe>("ground");
        return true;
    });
    ASSERT_TRUE(world.load_scene_now({0, "Orchard"}));
    world.step(frame);
    world.load_scene(1);
    world.step(frame);
    EXPECT_EQ(count_of("nut.on_destroy"), 5u);
    EXPECT_EQ(world.find_with_tag("Debris"), nullptr);
    // Each object still listed must belong to the new scene. A debris object left in the list
    // would still point at the old one.
    for (Object* o : world.objects()) {
        ASSERT_NE(o->scene(), nullptr);
        EXPECT_EQ(o->scene(), world.active_scene());
    }
    world.run_frames(3);
    EXPECT_EQ(count_of("ground.update"), 3u);
    // The debris is gone before any frame could run it.
    EXPECT_EQ(count_of("debris.update"), 0u);
}

// ---- copies ------------------------------------------------------------------------------------

class InstantiateTest : public CoreTest {
protected:
    // Builds the tree that the tests copy: Nut, Shell below it and a sleeping Kernel below that,
    // with a linker on Nut that points at all of them and at an outside tree.
    void SetUp() override {
        CoreTest::SetUp();
        register_linker();
        outside = world.create_object("Tree");
        original = world.create_object("Nut");
        original->set_tag("Nut");
        original->set_layer(7);
        original->transform().set_position({1.0f, 2.0f, 3.0f});
        shell = original->create_child("Shell");
        shell->transform().set_local_position({0.0f, 0.5f, 0.0f});
        shell_probe = shell->add_component<Probe>("shell");
        Object* kernel = shell->create_child("Kernel");
        // Put to sleep before its probe is added, so that probe never wakes, in the original or in
        // a copy.
        kernel->set_active(false);
        kernel->add_component<Probe>("kernel");
        linker = original->add_component<Linker>();
        linker->target.reset(shell);
        linker->peer.reset(shell_probe);
        // Three kinds of target in one list: an object within the tree, one outside it, and the
        // root of the tree itself.
        linker->targets = {Ref<Object>(kernel), Ref<Object>(outside), Ref<Object>(original)};
        linker->unlisted.reset(shell);
        // Lets the original start, then the journal is cleared, so awake and start entries seen
        // later come from copies.
        world.step(frame);
        journal().clear();
    }

    // Compares the copy with the original field by field. An ASSERT that fails in here returns
    // only from this helper, and the calling test goes on.
    void expect_repointed(Object* copy) {
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, original);
        Linker* copied = copy->get_component<Linker>();
        ASSERT_NE(copied, nullptr);
        ASSERT_NE(copied, linker);
        Object* copied_shell = copy->find("Shell");
        ASSERT_NE(copied_shell, nullptr);
        EXPECT_NE(copied_shell, shell);
        EXPECT_EQ(copied->target.get(), copied_shell);
        EXPECT_EQ(copied->peer.get(), copied_shell->get_component<Probe>());
        ASSERT_EQ(copied->targets.size(), 3u);
        // The object's own find reaches the kernel although it is asleep, unlike the world's find.
        EXPECT_EQ(copied->targets[0].get(), copy->find("Shell/Kernel"));
        EXPECT_EQ(copied->targets[1].get(), outside);  // outside the tree: unchanged
        EXPECT_EQ(copied->targets[2].get(), copy);
        EXPECT_EQ(copied->unlisted.get(), shell);
        // The original is untouched.
        EXPECT_EQ(linker->target.get(), shell);
        EXPECT_EQ(linker->peer.get(), shell_probe);
        EXPECT_EQ(copy->tag(), "Nut");
        EXPECT_EQ(copy->layer(), 7);
        EXPECT_FALSE(copy->find("Shell/Kernel")->active_self());
    }

    // These plain pointers hold only while the scene they were made in stands. A test that loads
    // another scene must not use them afterwards.
    Object* outside = nullptr;
    Object* original = nullptr;
    Object* shell = nullptr;
    Probe* shell_probe = nullptr;
    Linker* linker = nullptr;
};

TEST_F(InstantiateTest, CopyAsARootRepointsInnerReferencesAndKeepsItsWorldPlace) {
    Object* copy = world.instantiate(*original);
    expect_repointed(copy);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->scene(), world.active_scene());
    EXPECT_NEAR(glm::distance(copy->transform().position(), ho::vec3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(copy->find("Shell")->transform().position(), ho::vec3(1.0f, 2.5f, 3.0f)), 0.0f, 1e-5f);
    // Awake and enabled now, started next frame; the inactive kernel sleeps.
    EXPECT_EQ(hooks_of("shell"), (std::vector<std::string>{"awake", "on_enable"}));
    EXPECT_TRUE(hooks_of("kernel").empty());
    world.step(frame);
    EXPECT_EQ(count_of("shell.start"), 1u);
    // Copies keep the label, so the original and the copy write to the journal under the same
    // name.
    EXPECT_EQ(count_of("shell.update"), 2u);  // the original's and the copy's
}

TEST_F(InstantiateTest, CopyUnderAParentKeepsLocalValuesOrWorldPlaceWhenAsked) {
    Object* holder = world.create_object("Holder");
    holder->transform().set_position({10.0f, 0.0f, 0.0f});
    holder->transform().set_rotation(ho::euler(0.0f, 90.0f, 0.0f));

    // By default the copy keeps its local values, so it moves and turns with the holder.
    Object* local_copy = world.instantiate(*original, holder);
    expect_repointed(local_copy);
    EXPECT_EQ(local_copy->parent(), holder);
    EXPECT_EQ(holder->child(0), local_copy);
    EXPECT_NEAR(glm::distance(local_copy->transform().local_position(), ho::vec3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-5f);
    // (1, 2, 3) turned a quarter about Y is (3, 2, -1); then moved by the holder.
    EXPECT_NEAR(glm::distance(local_copy->transform().position(), ho::vec3(13.0f, 2.0f, -1.0f)), 0.0f, 1e-4f);

    // With the flag set the copy keeps its world place instead: the holder's turn and position are
    // taken out of its local values, and its world rotation stays the identity.
    Object* world_copy = world.instantiate(*original, holder, true);
    expect_repointed(world_copy);
    EXPECT_EQ(world_copy->parent(), holder);
    EXPECT_NEAR(glm::distance(world_copy->transform().position(), ho::vec3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(ho::angle_between(world_copy->transform().rotation(), ho::quat_identity()), 0.0f, 1e-2f);

    // Position and rotation given here are world values, even though a parent is named as well.
    Object* placed = world.instantiate(*original, ho::vec3(0.0f, 0.0f, 5.0f), ho::euler(0.0f, 180.0f, 0.0f), holder);
    expect_repointed(placed);
    EXPECT_NEAR(glm::distance(placed->transform().position(), ho::vec3(0.0f, 0.0f, 5.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(placed->transform().forward(), ho::vec3(0.0f, 0.0f, -1.0f)), 0.0f, 1e-4f);
    // One awake for each of the three copies; the original woke before the journal was cleared.
    EXPECT_EQ(count_of("shell.awake"), 3u);
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(InstantiateTest, CopyOfASceneTemplateRunsWhileTheTemplateNeverDoes) {
    world.set_scene_builder([](World& w, Scene& scene, const SceneRequest&) {
        Object* acorn = scene.create_template(w, "Acorn");
        acorn->add_component<Probe>("acorn");
        acorn->create_child("Cap")->add_component<Probe>("cap");
        scene.create_root(w, "Ground");
        return true;
    });
    // A build index of -1 goes with a scene named directly, outside any build list.
    ASSERT_TRUE(world.load_scene_now({-1, "Orchard"}));
    // Must follow the load, which destroys the fixture's objects and may write their last hooks.
    journal().clear();
    Object* prototype = world.active_scene()->find_template("Acorn");
    ASSERT_NE(prototype, nullptr);
    world.run_frames(2);
    // Two frames with no entry at all: neither the template nor its child has run a hook.
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(world.find_object_of_type<Probe>(), nullptr);

    Object* copy = world.instantiate(*prototype);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->is_template());
    EXPECT_TRUE(copy->active_in_hierarchy());
    world.step(frame);
    // The hooks of a first frame in full, kept as a list so the comparison below can copy them
    // into strings.
    const auto frame_hooks = {"awake", "on_enable", "start", "update", "late_update"};
    EXPECT_EQ(hooks_of("acorn"), hooks_of("cap"));
    EXPECT_EQ(hooks_of("acorn", {"awake", "on_enable", "start", "update", "late_update"}),
              std::vector<std::string>(frame_hooks.begin(), frame_hooks.end()));
    // The one probe found leads up to the copy, so the template stays hidden even when a copy of
    // it is running.
    EXPECT_EQ(world.find_object_of_type<Probe>()->object().root(), copy);

    // A copy may not be put inside a template.
    EXPECT_EQ(world.instantiate(*copy, prototype), nullptr);
    EXPECT_EQ(log.errors(), 1u);
}

// ---- bad input ---------------------------------------------------------------------------------

struct LayerCase {
    int layer;
    bool accepted;
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << "layer " << c.layer; }

class LayerChecks : public CoreTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerChecks, OutOfRangeLayerLogsOnceAndKeepsTheOldOne) {
    Object* object = world.create_object("O");
    // A value other than those in the table, so a refused call that reset the layer would be
    // noticed.
    object->set_layer(5);
    log.clear();
    object->set_layer(GetParam().layer);
    EXPECT_EQ(object->layer(), GetParam().accepted ? GetParam().layer : 5);
    EXPECT_EQ(log.errors(), GetParam().accepted ? 0u : 1u);
}

// Layers run from 0 to 31. Both ends are tested with their nearest neighbours outside, and the
// extremes of int catch a check that overflows or narrows the value.
INSTANTIATE_TEST_SUITE_P(Core, LayerChecks,
                         ::testing::Values(LayerCase{0, true}, LayerCase{31, true}, LayerCase{-1, false},
                                           LayerCase{32, false}, LayerCase{1000, false}, LayerCase{INT_MIN, false},
                                           LayerCase{INT_MAX, false}));

// A call that must do no harm, with the exact number of errors it has to log. Zero means that the
// call is allowed to be pointless and stays silent.
struct BadCall {
    const char* name;
    std::function<void(World&, Object&)> call;
    std::size_t errors;
};
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class BadInput : public CoreTest, public ::testing::WithParamInterface<BadCall> {};

// Sets up a root with one probe and one child, makes the call, runs a frame and then checks that
// the tree looks as it did.
TEST_P(BadInput, IsCheckedAndChangesNothing) {
    world.set_build_scenes({"Menu", "Level"});
    Object* root = world.create_object("Root");
    root->add_component<Probe>("root");
    root->create_child("Child");
    world.step(frame);
    log.clear();
    journal().clear();
    GetParam().call(world, *root);
    // The frame gives delayed effects a chance to show: a destroy or load that was wrongly
    // accepted would be carried out here. It also runs the draw of any subsystem the call added.
    world.step(frame);
    EXPECT_EQ(log.errors(), GetParam().errors);
    EXPECT_EQ(world.objects().size(), 2u);
    EXPECT_EQ(root->child_count(), 1u);
    EXPECT_EQ(root->components().size(), 1u);
    EXPECT_TRUE(root->active_in_hierarchy());
    // One update and none of the other hooks in the filter: the probe was not woken, disabled or
    // destroyed again, and just one frame ran.
    EXPECT_EQ(hooks_of("root", {"awake", "on_enable", "on_disable", "on_destroy", "update"}),
              std::vector<std::string>{"update"});
}

// The calls that set a parent would make a loop in the tree, which would leave walks up or down it
// without an end. Null destroys are silent, while attaching a null component logs an error.
INSTANTIATE_TEST_SUITE_P(
    Core, BadInput,
    ::testing::Values(
        BadCall{"child_index_past_the_end", [](World&, Object& r) { EXPECT_EQ(r.child(1), nullptr); }, 0},
        BadCall{"child_index_huge", [](World&, Object& r) { EXPECT_EQ(r.child(static_cast<std::size_t>(-1)), nullptr); },
                0},
        BadCall{"scene_index_past_the_end", [](World& w, Object&) { w.load_scene(2); }, 1},
        BadCall{"scene_index_negative", [](World& w, Object&) { w.load_scene(-5); }, 1},
        BadCall{"null_component", [](World&, Object& r) { EXPECT_EQ(r.attach_component(nullptr), nullptr); }, 1},
        BadCall{"parent_under_own_child", [](World&, Object& r) { r.set_parent(r.child(0)); }, 1},
        BadCall{"parent_under_itself", [](World&, Object& r) { r.set_parent(&r); }, 1},
        BadCall{"destroy_null", [](World& w, Object&) { w.destroy(static_cast<Object*>(nullptr)); }, 0},
        BadCall{"calls_on_a_detached_component",
                [](World&, Object&) {
                    // Lives on the stack and belongs to no object, so it has no world to reach.
                    // The five calls must all return, with two errors between them.
                    Counter loose;
                    loose.invoke("Bump", 0.0f);
                    EXPECT_FALSE(loose.is_invoking("Bump"));
                    loose.cancel_invoke();
                    EXPECT_FALSE(loose.start_routine(ho::Routine{}));
                    loose.stop_all_routines();
                },
                2},
        BadCall{"empty_scene_from_inside_a_frame",
                [](World& w, Object&) {
                    // Asks for an empty scene from draw, which runs within the frame. The request
                    // is refused with one error, and the active scene is returned in place of a
                    // new one.
                    struct Replacer : ho::Subsystem {
                        explicit Replacer(World& w) : world(w) {}
                        void draw() override {
                            if (done) return;
                            done = true;
                            EXPECT_EQ(&world.create_empty_scene("Blank"), world.active_scene());
                        }
                        World& world;
                        bool done = false;
                    };
                    // Only registers the subsystem; its draw comes with the test's own step after
                    // the call.
                    w.service<Replacer>();
                },
                1},
        BadCall{"destroy_null_component", [](World& w, Object&) { w.destroy(static_cast<ho::Component*>(nullptr)); }, 0},
        BadCall{"nested_step", [](World& w, Object&) {
                    // Calls step from within a step. Were it accepted, the inner frame would reach
                    // this draw again, and so on without end; the single update expected by the
                    // test shows that no inner frame ran.
                    struct Nester : ho::Subsystem {
                        explicit Nester(World& w) : world(w) {}
                        void draw() override { world.step(1.0); }
                        World& world;
                    };
                    w.service<Nester>();
                },
                1}),
    [](const auto& info) { return std::string(info.param.name); });
