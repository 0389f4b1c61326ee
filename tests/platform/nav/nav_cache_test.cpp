// The bake cache: a second load of the same content reads the file, changed content bakes afresh and
// replaces the stale file, a damaged file is one error line and a new bake.

#include "nav_test_support.h"

#include "platform/nav/nav_cache.h"

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

using namespace nav_test;
namespace fs = std::filesystem;

namespace {

class NavCacheTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        folder = fs::temp_directory_path() / ("ho_nav_cache_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        navigation().set_cache_folder(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        NavTest::TearDown();
    }

    std::vector<fs::path> cached() const {
        std::vector<fs::path> out;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
        return out;
    }
    ho::NavCacheResult load(const ho::NavGeometry& g) {
        return ho::load_or_bake_nav_mesh(g, ho::NavBakeSettings{}, folder, "glade");
    }

    fs::path folder;
};

TEST_F(NavCacheTest, TheSecondLoadReadsTheFileAndChangedContentBakesAgain) {
    ground("Floor", vec3(0.0f), 20.0f);
    ho::NavSurface* first = bake();
    ASSERT_NE(first->mesh(), nullptr);
    EXPECT_FALSE(first->loaded_from_cache());
    ASSERT_EQ(cached().size(), 1u);
    EXPECT_EQ(cached()[0].extension(), ".navmesh");

    // Another surface over the same scene: the same content, so the same file.
    ho::NavSurface* second = world.create_object("Second")->add_component<ho::NavSurface>();
    steps(1);
    EXPECT_TRUE(second->loaded_from_cache());
    EXPECT_EQ(second->mesh()->to_bytes(), first->mesh()->to_bytes());

    // A wall changes the content: baked again, into a file of its own.
    ho::BoxCollider* wall = box("Wall", vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 2.0f, 10.0f));
    second->rebuild();
    EXPECT_FALSE(second->loaded_from_cache());
    EXPECT_NE(second->mesh()->to_bytes(), first->mesh()->to_bytes());
    EXPECT_EQ(cached().size(), 2u);
    // The first content is still there for a level without the wall.
    wall->object().set_active(false);
    second->rebuild();
    EXPECT_TRUE(second->loaded_from_cache());

    // A scene keeps its last few meshes; the one read longest ago goes first. File times tick in a few
    // milliseconds, so each file waits a tick to be younger than the last.
    for (std::size_t i = 0; i < ho::nav_cache_meshes_per_scene; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        wall->object().set_active(true);
        wall->object().transform().set_position(vec3(-6.5f + static_cast<float>(i), 1.0f, 0.0f));
        second->rebuild();
        EXPECT_FALSE(second->loaded_from_cache());
    }
    EXPECT_EQ(cached().size(), ho::nav_cache_meshes_per_scene);
    wall->object().set_active(false);
    second->rebuild();
    EXPECT_FALSE(second->loaded_from_cache()) << "the wall-less mesh was the oldest";
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(NavCacheTest, ADamagedFileIsOneErrorLineAndABakeThatMendsIt) {
    ground("Floor", vec3(0.0f), 20.0f);
    ho::NavSurface* surface = bake();
    const ho::NavGeometry g = surface->collect_geometry();
    const ho::NavBakeSettings settings = surface->settings();
    ASSERT_EQ(cached().size(), 1u);
    const fs::path file = cached()[0];
    std::vector<char> good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    struct Damage {
        const char* what;
        std::function<void(std::vector<char>&)> apply;
    };
    const Damage damages[] = {
        {"empty", [](std::vector<char>& b) { b.clear(); }},
        {"cut short", [](std::vector<char>& b) { b.resize(b.size() / 2); }},
        {"a byte flipped in the mesh", [](std::vector<char>& b) { b[b.size() - 7] ^= 0x5a; }},
        {"a byte flipped in the header", [](std::vector<char>& b) { b[2] ^= 0x5a; }},
        {"longer than it says", [](std::vector<char>& b) { b.push_back('x'); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<char> bytes = good;
        d.apply(bytes);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        log.clear();
        ho::NavCacheResult r = ho::load_or_bake_nav_mesh(g, settings, folder, world.active_scene()->name());
        ASSERT_NE(r.mesh, nullptr);
        EXPECT_FALSE(r.from_cache);
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains("baked again"));
        // The bake wrote a good file in its place.
        log.clear();
        EXPECT_TRUE(ho::load_or_bake_nav_mesh(g, settings, folder, world.active_scene()->name()).from_cache);
        EXPECT_EQ(log.errors(), 0u);
    }
}

TEST_F(NavCacheTest, NoFolderMeansNoCacheAndAnUnwritableOneStillGivesAMesh) {
    ground("Floor", vec3(0.0f), 20.0f);
    navigation().set_cache_folder({});
    EXPECT_FALSE(bake()->loaded_from_cache());
    EXPECT_TRUE(cached().empty());

    // A file where the folder should be.
    fs::create_directories(folder.parent_path());
    { std::ofstream(folder.string()) << "in the way"; }
    ho::NavCacheResult r = load(world.find("Navigation")->get_component<ho::NavSurface>()->collect_geometry());
    EXPECT_NE(r.mesh, nullptr);
    EXPECT_EQ(log.errors(), 1u);
    fs::remove(folder);
}

}  // namespace
