// The bake cache: a second load of the same content reads the file, changed content bakes afresh and
// replaces the stale file, a damaged file is one error line and a new bake.

#include "nav_test_support.h"

#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_tile_check.h"

#include <DetourNavMesh.h>
#include <sys/stat.h>

#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstring>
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

    static void write_file(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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

// Detour follows a tile's indices without a bound, so a file whose checksum holds but whose mesh
// does not must be refused before Detour sees it, and removed so the next load does not meet it.
TEST_F(NavCacheTest, AGoodChecksumOverADamagedMeshIsRefusedRemovedAndBakedAgain) {
    floor_with_wall();
    ho::NavSurface* surface = world.find("Navigation")->get_component<ho::NavSurface>();
    const ho::NavGeometry g = surface->collect_geometry();
    const std::vector<std::uint8_t> good = surface->mesh()->to_bytes();
    const std::uint64_t key = ho::nav_content_key(g, surface->settings());
    ASSERT_EQ(cached().size(), 1u);
    const fs::path file = cached()[0];

    dtMeshHeader header;
    std::memcpy(&header, good.data(), sizeof header);
    ASSERT_GT(header.bvNodeCount, 0);
    const ho::NavTileLayout at = ho::nav_tile_layout(header);
    auto poly = [&](std::vector<std::uint8_t>& b) { return reinterpret_cast<dtPoly*>(b.data() + at.polys); };
    auto detail = [&](std::vector<std::uint8_t>& b) { return reinterpret_cast<dtPolyDetail*>(b.data() + at.detail_meshes); };
    auto node = [&](std::vector<std::uint8_t>& b) { return reinterpret_cast<dtBVNode*>(b.data() + at.bv_nodes); };
    auto head = [](std::vector<std::uint8_t>& b) { return reinterpret_cast<dtMeshHeader*>(b.data()); };
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"a polygon of 255 corners", [&](auto& b) { poly(b)[0].vertCount = 255; }},
        {"a corner past the last", [&](auto& b) { poly(b)[1].verts[0] = static_cast<unsigned short>(header.vertCount); }},
        {"a neighbour past the last polygon", [&](auto& b) { poly(b)[0].neis[0] = static_cast<unsigned short>(header.polyCount + 1); }},
        {"detail triangles from 2^28", [&](auto& b) { detail(b)[0].triBase = 1u << 28; }},
        {"detail vertices past the last", [&](auto& b) { detail(b)[0].vertBase = static_cast<unsigned>(header.detailVertCount); detail(b)[0].vertCount = 1; }},
        {"a detail triangle naming a corner it lacks", [&](auto& b) { b[at.detail_tris] = 200; }},
        {"a bounding leaf past the last polygon", [&](auto& b) { node(b)[header.bvNodeCount - 1].i = header.polyCount; }},
        {"a bounding jump past the tree", [&](auto& b) { node(b)[0].i = -(header.bvNodeCount + 1); }},
        {"no room for links", [&](auto& b) { head(b)->maxLinkCount = 0; }},
        {"bounds that are not numbers", [&](auto& b) { head(b)->bmax[0] = std::nanf(""); }},
        {"a tile far from the origin", [&](auto& b) { head(b)->x = 0x7fffffff; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<std::uint8_t> tile = good;
        d.apply(tile);
        const std::vector<std::uint8_t> bytes = ho::nav_cache_file_bytes(tile, key);
        std::string why;
        EXPECT_EQ(ho::nav_mesh_from_cache_file(bytes, key, why), nullptr);
        EXPECT_FALSE(why.empty());

        write_file(file, bytes);
        log.clear();
        ho::NavCacheResult r = ho::load_or_bake_nav_mesh(g, surface->settings(), folder, world.active_scene()->name());
        ASSERT_NE(r.mesh, nullptr);
        EXPECT_FALSE(r.from_cache);
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains("baked again"));
        EXPECT_TRUE(ho::load_or_bake_nav_mesh(g, surface->settings(), folder, world.active_scene()->name()).from_cache);
    }

    // With the fresh file kept from being written (a folder where its part file goes), only the
    // removal takes the damaged one out of the next load's way.
    std::vector<std::uint8_t> tile = good;
    damages[0].apply(tile);
    write_file(file, ho::nav_cache_file_bytes(tile, key));
    fs::path part = file;
    part += ".part";
    fs::create_directories(part / "in the way");
    log.clear();
    EXPECT_NE(ho::load_or_bake_nav_mesh(g, surface->settings(), folder, world.active_scene()->name()).mesh, nullptr);
    EXPECT_EQ(log.errors(), 2u);
    EXPECT_FALSE(fs::exists(file));
}

// Something other than a file where a cache file should be: refused by its type without waiting on a
// pipe or reading a device, one line, and a mesh baked all the same.
TEST_F(NavCacheTest, AFolderAPipeOrADeviceInPlaceOfTheFileIsOneLineAndABake) {
    ground("Floor", vec3(0.0f), 20.0f);
    ho::NavSurface* surface = bake();
    const ho::NavGeometry g = surface->collect_geometry();
    ASSERT_EQ(cached().size(), 1u);
    const fs::path file = cached()[0];
    struct Thing {
        const char* what;
        std::function<void()> make;
    };
    const Thing things[] = {
        {"a folder", [&] { fs::create_directory(file); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a 3 GB sparse file", [&] {
             std::ofstream(file, std::ios::binary) << "x";
             fs::resize_file(file, std::uintmax_t{3} << 30);
         }},
    };
    for (const Thing& t : things) {
        SCOPED_TRACE(t.what);
        fs::remove_all(file);
        t.make();
        log.clear();
        ho::NavCacheResult r = ho::load_or_bake_nav_mesh(g, surface->settings(), folder, world.active_scene()->name());
        ASSERT_NE(r.mesh, nullptr);
        EXPECT_FALSE(r.from_cache);
        EXPECT_TRUE(log.contains("baked again"));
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
