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
#include "platform/render/render_components.h"
#include "player/camera_abstract.h"
#include "player/player.h"
#include "shell/play_screen.h"

#include <gtest/gtest.h>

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
    // The near plane's corners, seen from the eye: geometry that close is cut open on screen.
    const float half_height = camera->near_clip * std::tan(glm::radians(camera->field_of_view) * 0.5f);
    const float half_width = half_height * screen_aspect;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            const ho::vec3 corner =
                eye.forward() * camera->near_clip + eye.right() * (x * half_width) + eye.up() * (y * half_height);
            const float reach = glm::length(corner);
            for (const auto& hit :
                 physics.raycast_all(to, corner / reach, reach, solid_layers, ho::QueryTriggers::ignore))
                if (drawn(hit)) return "near plane cuts " + describe(hit);
        }
    return {};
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
    LevelRun(int levelload, const std::string& script_name) {
        prefs_ = test::level_store("views", levelload);
        ok_ = game::prepare_world(world, test::level_options(levelload, prefs_)) == 0;
        auto parsed = game::read_script_file(test::level_script(script_name).string());
        if (auto* script = std::get_if<game::Script>(&parsed)) player_.emplace(std::move(*script));
    }
    ~LevelRun() {
        test::remove_store(prefs_);
    }

    bool ready() const { return ok_ && player_.has_value(); }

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
        ASSERT_TRUE(run.ready());
        Faults faults;
        const int frames = test::recorded_frames(level.script);
        ASSERT_GT(frames, 0) << level.script << " is no recording";
        run.play(frames, [&](int frame) {
            if (auto why = fault(run.world); !why.empty()) faults.add(frame, why);
        });
        EXPECT_TRUE(faults.lines.empty()) << faults.text();
    }
}

TEST(LevelViews, TheCameraIsNeverInsideOrBehindScenery) { expect_no_faults(camera_fault); }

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
