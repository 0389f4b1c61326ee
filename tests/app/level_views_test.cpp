// What a player sees while each level's script plays: every few frames the camera is checked against
// the world (never inside or behind scenery, its near plane clear) and the context buttons against
// what can happen. One run of each script in this process checks it all.

#include "app/level_options.h"
#include "app/level_script.h"
#include "app/runner.h"
#include "app/script.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "creatures/enemy.h"
#include "player/camera_abstract.h"
#include "player/player.h"
#include "shell/play_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

constexpr int check_every = 1;
// What the camera must never be in: the walkable ground, trunks and branches, and the scenery.
constexpr ho::LayerMask solid_layers = ho::layer_bit(0) | ho::layer_bit(8);
constexpr float screen_aspect = 16.0f / 9.0f;
constexpr float squirrel_radius = 0.25f;

std::string describe(const ho::RaycastHit& hit) {
    std::ostringstream out;
    out << (hit.object ? hit.object->path() : std::string("?")) << " at " << hit.distance << " m";
    return out.str();
}

// Scenery the camera hides (drawn as shadows only) does not block the view.
bool drawn(const ho::RaycastHit& hit) {
    const auto* renderer = hit.object ? hit.object->get_component<ho::MeshRenderer>() : nullptr;
    return !renderer || renderer->drawn();
}

// The near plane's corners, seen from the eye: geometry that close is cut open on screen.
std::string near_plane_fault(ho::World& world, const ho::Camera& camera) {
    auto& physics = world.service<ho::PhysicsWorld>();
    const ho::Transform& eye = camera.transform();
    const ho::vec3 to = eye.position();
    const float half_height = camera.near_clip * std::tan(glm::radians(camera.field_of_view) * 0.5f);
    const float half_width = half_height * screen_aspect;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            const ho::vec3 corner = eye.forward() * camera.near_clip + eye.right() * (x * half_width) + eye.up() * (y * half_height);
            const float reach = glm::length(corner);
            for (const auto& hit : physics.raycast_all(to, corner / reach, reach, solid_layers, ho::QueryTriggers::ignore))
                if (drawn(hit)) return "near plane cuts " + describe(hit);
        }
    return {};
}

// Why the picture at this frame shows the camera in or behind scenery; empty when it does not.
std::string camera_fault(ho::World& world) {
    ho::Camera* camera = ho::Camera::active(world);
    if (!camera) return "no camera";
    auto* follow = camera->get_component<game::SmoothCamera>();
    if (!follow || !follow->getObservedObject()) return "no follow camera";
    auto& physics = world.service<ho::PhysicsWorld>();
    const ho::Transform& eye = camera->transform();
    const ho::vec3 from = follow->getObservedObject()->transform().position();
    const ho::vec3 to = eye.position();
    const float length = glm::length(to - from);
    if (length > 1e-4f) {
        for (const auto& hit :
             physics.raycast_all(from, (to - from) / length, length, solid_layers, ho::QueryTriggers::ignore))
            if (drawn(hit)) return "scenery between squirrel and camera: " + describe(hit);
    }
    // Outside the squirrel's body and looking its way (not only the cut-scene's camera, which
    // flies elsewhere).
    const bool cut_scene =
        world.find_object_of_type<game::Play_Screen>() && world.find_object_of_type<game::Play_Screen>()->Number == 4;
    if (!cut_scene) {
        if (length < squirrel_radius)
            return "camera inside the squirrel, " + std::to_string(length) + " m from its middle";
        if (glm::dot(eye.forward(), (from - to) / length) < 0.5f) return "camera looking away from the squirrel";
    }
    return near_plane_fault(world, *camera);
}

struct Faults {
    std::vector<std::string> lines;
    void add(int frame, const std::string& what) {
        if (lines.size() < 40) lines.push_back("frame " + std::to_string(frame) + ": " + what);
    }
    std::string text() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

// Plays one level's script in this process, calling `check` every few frames.
class LevelRun {
public:
    using Read = std::function<std::variant<game::Script, game::ScriptError>()>;
    LevelRun(int levelload, const char* script_name)
        : LevelRun(levelload, Read([=] { return game::read_script_file(test::level_script(script_name).string()); })) {}
    // The script is read once the world is prepared: its commands name the game's registered classes.
    LevelRun(int levelload, const Read& read) {
        prefs_ = test::level_store("views", levelload);
        ok_ = game::prepare_world(world, test::level_options(levelload, prefs_)) == 0;
        auto parsed = read();
        if (auto* script = std::get_if<game::Script>(&parsed)) player_.emplace(std::move(*script));
        if (auto* error = std::get_if<game::ScriptError>(&parsed)) why_ = error->message;
        if (!ok_) why_ = "the level does not start";
    }
    ~LevelRun() {
        test::remove_store(prefs_);
    }

    bool ready() const { return ok_ && player_.has_value(); }
    const std::string& why() const { return why_; }

    void play(int frames, const std::function<void(int frame)>& check) {
        for (int frame = 0; frame < frames; ++frame) {
            if (auto error = player_->apply(world, frame)) {
                ADD_FAILURE() << error->message;
                return;
            }
            world.step(1.0 / 60.0);
            if (frame % check_every == 0) check(frame);
        }
    }

    ho::World world;

private:
    std::filesystem::path prefs_;
    bool ok_ = false;
    std::string why_;
    std::optional<game::ScriptPlayer> player_;
};

struct LevelScript {
    int levelload;
    const char* script;
};

const LevelScript level_scripts[] = {{0, "level1.txt"}, {1, "level2.txt"}, {2, "level3.txt"}};

// Plays every level's script, asking `fault` after each checked frame what is wrong on screen.
void expect_no_faults(const std::function<std::string(ho::World&)>& fault) {
    for (const auto& level : level_scripts) {
        SCOPED_TRACE(level.script);
        LevelRun run(level.levelload, level.script);
        ASSERT_TRUE(run.ready()) << run.why();
        Faults faults;
        const int frames = test::recorded_frames(level.script);
        ASSERT_GT(frames, 0) << level.script << " is no recording";
        run.play(frames, [&](int frame) {
            if (auto why = fault(run.world); !why.empty()) faults.add(frame, why);
        });
        EXPECT_TRUE(faults.lines.empty()) << faults.text();
    }
}

// The horizon on screen: how far the camera's right axis leans from the horizontal, in degrees.
float horizon_tilt(const ho::Transform& eye) {
    return glm::degrees(std::asin(std::min(1.0f, std::abs(eye.right().y))));
}

std::string horizon_fault(ho::World& world) {
    const ho::Camera* camera = ho::Camera::active(world);
    if (!camera) return {};
    const float tilt = horizon_tilt(camera->transform());
    return tilt > 30.0f ? "the horizon tilts " + std::to_string(tilt) + " degrees" : std::string();
}

TEST(LevelViews, TheCameraIsNeverInsideOrBehindSceneryAndKeepsTheHorizonLevel) {
    expect_no_faults([](ho::World& world) {
        std::string fault = camera_fault(world);
        return fault.empty() ? horizon_fault(world) : fault;
    });
}

// The other seven levels' scripts are the autopilot's own runs: the horizon holds there too, on the
// trunks, branches and log each one climbs (the whole view check above is for the first three).
TEST(LevelViews, TheAutopilotsLevelsKeepTheHorizonLevel) {
    const LevelScript autopilot_scripts[] = {{3, "level4.txt"}, {4, "level5.txt"}, {5, "level6.txt"}, {6, "level7.txt"},
                                             {7, "level8.txt"}, {8, "level9.txt"}, {9, "level10.txt"}};
    for (const auto& level : autopilot_scripts) {
        SCOPED_TRACE(level.script);
        LevelRun run(level.levelload, level.script);
        ASSERT_TRUE(run.ready()) << run.why();
        Faults faults;
        run.play(test::recorded_frames(level.script), [&](int frame) {
            if (auto why = horizon_fault(run.world); !why.empty()) faults.add(frame, why);
        });
        EXPECT_TRUE(faults.lines.empty()) << faults.text();
    }
}

ho::Object* find_path(const ho::World& world, std::string_view path);

// Along the log over the river the squirrel leans on to its side as the log rounds under it; the
// picture does not.
TEST(LevelViews, CrossingTheLogTheHorizonStaysWithinThirtyDegrees) {
    LevelRun run(1, LevelRun::Read([] {
                     return game::parse_script("5 press Play_Screen.Onclick_Playscreen 0\n10 axis Vertical 1\n", "log crossing");
                 }));
    ASSERT_TRUE(run.ready()) << run.why();
    ho::Object* log = nullptr;
    for (ho::Object* o : run.world.objects())
        if (o->name() == "Bridge") log = o;
    ASSERT_NE(log, nullptr);
    ho::Object* squirrel = find_path(run.world, "Squirrel");
    ASSERT_NE(squirrel, nullptr);
    const auto* capsule = log->get_component<ho::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    const ho::vec3 along = log->transform().forward();
    // On the log's flank, 60 degrees round from its ridge: the squirrel sticks to the bark there
    // and walks on leaning far over, as it does when it drifts off the ridge.
    const ho::vec3 flank = glm::normalize(ho::vec3_up * 0.5f + log->transform().right() * 0.866f);
    const ho::vec3 start = log->transform().position() - along * (capsule->height() * 0.5f - 1.0f) +
                           flank * (capsule->radius() + 0.26f);
    Faults faults;
    float leaned = 0.0f, travelled = 0.0f, leaned_early = 0.0f;
    run.play(8 * 60, [&](int frame) {
        if (frame == 8) {
            squirrel->transform().set_position(start);
            squirrel->transform().set_rotation(ho::look_rotation(along, flank));
        }
        if (frame < 8) return;
        leaned = std::max(leaned, glm::degrees(std::acos(std::clamp(squirrel->transform().up().y, -1.0f, 1.0f))));
        travelled = std::max(travelled, glm::dot(squirrel->transform().position() - start, along));
        if (frame > 30 && frame < 90) leaned_early = std::max(leaned_early, leaned);
        if (auto why = horizon_fault(run.world); !why.empty()) faults.add(frame, why);
    });
    EXPECT_TRUE(faults.lines.empty()) << faults.text();
    EXPECT_GT(travelled, 3.0f) << "it walked along the log";
    EXPECT_GT(leaned_early, 35.0f) << "the squirrel leaned over on the flank";
}

// The cut-scenes fly the camera over the wood: never through a crown (whose leaves vanish around a
// camera inside them) nor so near a trunk or the ground that the near plane cuts it.
TEST(LevelViews, CutSceneCamerasPassClearOfCrownsAndTrunks) {
    for (int levelload : {0, 7}) {
        SCOPED_TRACE("level " + std::to_string(levelload + 1));
        LevelRun run(levelload, LevelRun::Read([] { return game::parse_script("", "cut-scene"); }));
        ASSERT_TRUE(run.ready()) << run.why();
        std::vector<const ho::MeshRenderer*> crowns;
        for (const ho::MeshRenderer* r : run.world.find_objects_of_type<ho::MeshRenderer>())
            if (r->hidden_from_inside && r->mesh) crowns.push_back(r);
        ASSERT_FALSE(crowns.empty());
        Faults faults;
        int cut_scene_frames = 0;
        run.play(21 * 60, [&](int frame) {
            const auto* screen = run.world.find_object_of_type<game::Play_Screen>();
            const ho::Camera* camera = ho::Camera::active(run.world);
            if (!screen || screen->Number != 4 || !camera) return;
            ++cut_scene_frames;
            const ho::vec3 eye = camera->transform().position();
            for (const ho::MeshRenderer* crown : crowns) {
                const ho::Bounds b = crown->mesh->bounds();
                const ho::vec3 local = crown->transform().inverse_transform_point(eye);
                if (glm::all(glm::greaterThanEqual(local, b.min)) && glm::all(glm::lessThanEqual(local, b.max)))
                    faults.add(frame, "at " + std::to_string(eye.x) + ", " + std::to_string(eye.y) + ", " + std::to_string(eye.z) +
                                          " in the crown of " + crown->object().path() + " at " +
                                          std::to_string(crown->transform().position().x) + ", " +
                                          std::to_string(crown->transform().position().z));
            }
            if (std::string why = near_plane_fault(run.world, *camera); !why.empty()) faults.add(frame, why);
        });
        EXPECT_GT(cut_scene_frames, 10 * 60);
        EXPECT_TRUE(faults.lines.empty()) << faults.text();
    }
}

// While an enemy within 6 m chases or bites the squirrel, the camera shows it.
TEST(LevelViews, InAFightTheEnemyIsOnScreen) {
    LevelRun run(3, "level4.txt");
    ASSERT_TRUE(run.ready()) << run.why();
    Faults faults;
    int fight_frames = 0;
    run.play(test::recorded_frames("level4.txt"), [&](int frame) {
        const ho::Camera* camera = ho::Camera::active(run.world);
        const auto* follow = camera ? camera->get_component<game::SmoothCamera>() : nullptr;
        if (!follow || follow->framing() != game::CameraAbstract::Framing::fight) return;
        ++fight_frames;
        const ho::vec3 squirrel = follow->getObservedObject()->transform().position();
        for (const game::Enemy* enemy : run.world.find_objects_of_type<game::Enemy>()) {
            const ho::vec3 at = enemy->transform().position();
            if (!enemy->in_a_fight() || glm::length(at - squirrel) > game::CameraAbstract::fight_reach) continue;
            for (const ho::vec3& p : {at, squirrel}) {
                const ho::vec3 v = camera->world_to_viewport(p, screen_aspect);
                if (v.z <= camera->near_clip || v.x < 0.0f || v.x > 1.0f || v.y < 0.0f || v.y > 1.0f)
                    faults.add(frame, (p == at ? enemy->object().name() : std::string("the squirrel")) + " off screen at " +
                                          std::to_string(v.x) + ", " + std::to_string(v.y));
            }
        }
    });
    EXPECT_GT(fight_frames, 60) << "the script fights";
    EXPECT_TRUE(faults.lines.empty()) << faults.text();
}

ho::Object* find_path(const ho::World& world, std::string_view path) {
    for (ho::Object* o : world.objects())
        if (o->path() == path) return o;
    return nullptr;
}

bool shown(const ho::World& world, std::string_view path) {
    const ho::Object* o = find_path(world, path);
    return o && o->active_in_hierarchy();
}

// Whether `point` lies within `reach` of the box collider of `volume` (its centre, size and
// rotation).
bool near_box(const ho::Object& volume, const ho::vec3& point, float reach) {
    const ho::vec3 local = volume.transform().inverse_transform_point(point);
    const auto* box = volume.get_component<ho::BoxCollider>();
    if (!box) return false;
    const ho::vec3 half = box->size() * 0.5f + ho::vec3(reach);
    const ho::vec3 d = glm::abs(local - box->center());
    return d.x <= half.x && d.y <= half.y && d.z <= half.z;
}

// What each context button is for, checked against the world as it is: a button shown when its
// action cannot happen is stale.
std::string button_fault(ho::World& world) {
    const ho::Object* squirrel = find_path(world, "Squirrel");
    const auto* player = squirrel ? squirrel->get_component<game::Player>() : nullptr;
    if (!player || !squirrel->active_in_hierarchy()) return {};
    const ho::vec3 at = squirrel->transform().position();
    auto& physics = world.service<ho::PhysicsWorld>();
    const auto below =
        physics.raycast(at, ho::vec3(0.0f, -1.0f, 0.0f), 0.7f, ho::layer_bit(0), ho::QueryTriggers::ignore);
    const bool on_the_ground =
        squirrel->transform().up().y > 0.9f && below && below->object && below->object->path() == "Woodland/Terrain";
    const ho::Object* house = find_path(world, "Hollow Oak/House");
    // The context trigger reaches 0.9 m around a point just ahead of the squirrel's middle.
    const bool by_the_house = house && near_box(*house, at, 1.4f);
    struct Rule {
        const char* button;
        bool may_show;
    };
    const Rule rules[] = {
        {"Canvas/Play Panel/Partner", false},  // no partner in levels 1 to 3
        {"Canvas/Play Panel/Stop Drinking", player->drink},
        {"Canvas/Play Panel/Stop Eating", player->eat && player->object_picked},
        {"Canvas/Play Panel/Drop", player->Pickup && player->object_picked},
        {"Canvas/Play Panel/Enter Home", by_the_house},
        {"Canvas/Play Panel/Detach", !on_the_ground},
    };
    for (const Rule& rule : rules)
        if (!rule.may_show && shown(world, rule.button)) return std::string(rule.button) + " shown";
    return {};
}

TEST(LevelViews, ContextButtonsShowOnlyWhenTheirActionCanHappen) { expect_no_faults(button_fault); }

}  // namespace
