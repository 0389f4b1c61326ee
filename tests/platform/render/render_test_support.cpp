/*
 * Sets up a small lit scene, renders it to a PNG and measures the colours in the file that comes
 * back. SetUp builds the scene and a folder for the test, shoot() writes a picture there and reads
 * it again, and find() and mean_color() reduce it to numbers a test can compare. A test is skipped
 * where no offscreen context can be made, and the folder, still empty then, tells TearDown there
 * is nothing to remove.
 */
#include "render_test_support.h"

#include "platform/render/mesh_builder.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <unistd.h>

#include <iostream>

namespace render_test {

using namespace ho;

std::optional<PixelImage> load_png(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which the size of the copy below relies
    // on.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) return std::nullopt;
    PixelImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return image;
}

// The answer is kept in statics, so a failed attempt isn't repeated for every test and its reason
// can still be given each time.
bool offscreen_gl_available(std::string* why) {
    static std::optional<std::string> problem;
    static bool asked = false;
    if (!asked) {
        asked = true;
        std::string error;
        if (!OffscreenGl::create(&error)) problem = error;
    }
    if (problem && why) *why = *problem;
    return !problem;
}

Region find(const PixelImage& image, const std::function<bool(const vec4&)>& wanted) {
    Region r;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (wanted(image.at(x, y))) {
                ++r.count;
                // Adding 0.5 takes the pixel's centre, so a region symmetric about the middle
                // averages exactly 0.5.
                sx += (x + 0.5) / image.width;
                sy += (y + 0.5) / image.height;
            }
    // With no match the means stay 0, so callers check count before trusting a position.
    if (r.count) {
        r.mean_x = static_cast<float>(sx / r.count);
        r.mean_y = static_cast<float>(sy / r.count);
    }
    return r;
}

vec4 mean_color(const PixelImage& image, float x0, float y0, float x1, float y1) {
    vec4 sum(0.0f);
    int n = 0;
    // Bounds are cut to whole pixels and the end is excluded: 0.25 to 0.75 of 320 columns covers
    // 80 to 239.
    for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
        for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x) {
            sum += image.at(x, y);
            ++n;
        }
    return n ? sum / static_cast<float>(n) : vec4(0.0f);
}

std::string text(const vec4& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The ratios judge hue under varying light, while the minimum keeps out near-black pixels, whose
// ratios mean little.
bool reddish(const vec4& c) { return c.r > 0.35f && c.r > 2.0f * c.g && c.r > 2.0f * c.b; }
bool bluish(const vec4& c) { return c.b > 0.35f && c.b > 1.8f * c.r && c.b > 1.5f * c.g; }
bool greenish(const vec4& c) { return c.g > 0.25f && c.g > 1.15f * c.r && c.g > 1.3f * c.b; }

void RenderTest::SetUp() {
    Log::set_echo(false);
    std::string why;
    if (!offscreen_gl_available(&why)) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running at the same time out of each other's folders.
    folder = std::filesystem::temp_directory_path() / "ho-render-tests" /
             (std::string(info->test_suite_name()) + "." + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    world.create_empty_scene("render test");
    Object* cam = world.create_object("Camera");
    cam->transform().set_position({0.0f, 2.2f, -6.0f});
    // Whatever stands at this point appears in the middle of the picture, which position checks
    // rely on.
    cam->transform().look_at({0.0f, 0.5f, 0.0f});
    camera = cam->add_component<Camera>();
    camera->field_of_view = 50.0f;

    Object* light = world.create_object("Sun");
    light->transform().set_rotation(euler(50.0f, -30.0f, 0.0f));
    sun = light->add_component<Light>();

    Object* floor = world.create_object("Ground");
    ground = floor->add_component<MeshRenderer>();
    ground->mesh = std::make_shared<Mesh>(mesh_builder::plane({60.0f, 60.0f}, 6));
    ground->color = {0.45f, 0.62f, 0.30f, 1.0f};
}

void RenderTest::TearDown() {
    Log::set_echo(true);
    // A failed test keeps its pictures to look at.
    if (folder.empty()) return;
    if (HasFailure()) {
        std::cout << "pictures kept in " << folder.string() << "\n";
        return;
    }
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

MeshRenderer* RenderTest::add_box(const std::string& name, vec3 position, vec4 color, vec3 size) {
    Object* o = world.create_object(name);
    o->transform().set_position(position);
    auto* r = o->add_component<MeshRenderer>();
    r->mesh_name = "box";
    r->size = size;
    r->color = color;
    return r;
}

std::string RenderTest::png_path(const std::string& name) const { return (folder / (name + ".png")).string(); }

PixelImage RenderTest::shoot(const std::string& name, int width, int height) {
    const std::string path = png_path(name);
    // EXPECT, because GoogleTest's ASSERT macros can't be used in a function that returns a value.
    // An unreadable picture comes back empty instead.
    EXPECT_TRUE(render_screenshot(world, path, width, height)) << ::testing::PrintToString(log.texts());
    auto image = load_png(path);
    EXPECT_TRUE(image.has_value()) << "no PNG at " << path;
    if (!image) return PixelImage{};
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    return *image;
}

}  // namespace render_test
