// The squirrel as the player sees it in the follow camera's usual view from behind and above, over
// the levels' own ground: standing where the first level starts, bounding down the path from
// there, on the grass where the fourth starts and in a tree's shade where the fifth does. In every
// coat it must stand out from the ground behind it, and its tail must leave most of its body in
// sight.
//
// Pictures of one moment are compared with parts of the squirrel drawn flat black or left out
// (drawn as shadows only, so the ground keeps its shadow): black against left out finds the
// squirrel's pixels, and the body's alone; a black body behind its drawn tail shows which of the
// body's pixels the tail covers.

#include "app/level_options.h"
#include "app/level_script.h"
#include "app/runner.h"
#include "app/script.h"
#include "platform/anim/clip_player.h"
#include "platform/core/world.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/gl_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/render_components.h"
#include "woodland/squirrel_model.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int width = 480;
constexpr int height = 270;
// A pixel shows a part when drawing the part black darkens it by more than this.
constexpr float covered = 0.06f;
// What standing out asks: a squirrel's pixel is apart from the ground behind it when their
// luminances differ by `apart` or more; at least `share_apart` of its pixels are, and its pixels
// differ by `mean_apart` on average. The tail leaves `body_in_sight` of the body's pixels in view.
constexpr float apart = 0.1f;
constexpr float share_apart = 0.5f;
constexpr float mean_apart = 0.12f;
constexpr float body_in_sight = 0.6f;

float luminance(const ho::vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

struct View {
    const char* test_name;
    int levelload;
    const char* script;  // the text of a script, or a level script's name
    bool from_file;
    std::vector<int> frames;  // the moments looked at
};

void PrintTo(const View& view, std::ostream* out) { *out << view.test_name; }

const View views[] = {
    {"StandingAtTheStartOfLevel1",
     0,
     "0 online\n1 press level1.stoptimeline\n3 press Play_Screen.Onclick_Playscreen 0\n",
     false,
     {90}},
    // Three moments of one bound: the body rocks and the tail swings with it.
    {"RunningDownThePathOfLevel1", 0, "level1.txt", true, {150, 159, 168}},
    {"StandingOnTheGrassOfLevel4", 3, "0 online\n3 press Play_Screen.Onclick_Playscreen 0\n", false, {90}},
    {"StandingInATreesShadeAtLevel5", 4, "0 online\n3 press Play_Screen.Onclick_Playscreen 0\n", false, {90}},
};

using Mask = std::vector<bool>;

// Pixels where `dark` is darker than `plain` by more than `covered`.
Mask darkened(const ho::PixelImage& plain, const ho::PixelImage& dark) {
    Mask mask(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask[static_cast<std::size_t>(y * width + x)] =
                luminance(plain.at(x, y)) - luminance(dark.at(x, y)) > covered;
    return mask;
}

int count(const Mask& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

struct Contrast {
    float mean = 0.0f;   // luminance apart from the ground behind, on average over the squirrel
    float share = 0.0f;  // of its pixels, those `apart` or more
};

Contrast contrast(const ho::PixelImage& with, const ho::PixelImage& ground, const Mask& squirrel) {
    double sum = 0.0;
    int pixels = 0, distinct = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!squirrel[static_cast<std::size_t>(y * width + x)]) continue;
            const float d = std::abs(luminance(with.at(x, y)) - luminance(ground.at(x, y)));
            sum += d;
            distinct += d >= apart ? 1 : 0;
            ++pixels;
        }
    if (!pixels) return {};
    return {static_cast<float>(sum / pixels), static_cast<float>(distinct) / static_cast<float>(pixels)};
}

// The pictures' middles three times as large, three to a row: the squirrel in each, to look at.
ho::PixelImage close_ups(const std::vector<ho::PixelImage>& pictures) {
    constexpr int w = width / 4, h = height / 4, zoom = 3, across = 3;
    const int rows = (static_cast<int>(pictures.size()) + across - 1) / across;
    ho::PixelImage out;
    out.width = w * zoom * across;
    out.height = h * zoom * rows;
    out.rgba.resize(static_cast<std::size_t>(out.width * out.height * 4));
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i)
        for (int y = 0; y < h * zoom; ++y)
            for (int x = 0; x < w * zoom; ++x) {
                const int from_x = (width - w) / 2 + x / zoom, from_y = (height - h) / 2 + y / zoom;
                const int to_x = (i % across) * w * zoom + x, to_y = (i / across) * h * zoom + y;
                const auto* from = &pictures[static_cast<std::size_t>(i)]
                                        .rgba[static_cast<std::size_t>((from_y * width + from_x) * 4)];
                std::copy(from, from + 4, &out.rgba[static_cast<std::size_t>((to_y * out.width + to_x) * 4)]);
            }
    return out;
}

class SquirrelLook : public ::testing::TestWithParam<View> {
protected:
    void SetUp() override {
        std::string why;
        gl = ho::OffscreenGl::create(&why);
        if (!gl) GTEST_SKIP() << "no offscreen GL context here: " << why;
        renderer = ho::FrameRenderer::create(gl->profile(), &why);
        ASSERT_TRUE(renderer) << why;
        target = ho::OffscreenTarget::create(width, height, 4, &why);
        ASSERT_TRUE(target) << why;
        folder = std::filesystem::temp_directory_path() /
                 ("ho-squirrel-look-" + std::to_string(::getpid()) + "-" + GetParam().test_name);
        std::filesystem::create_directories(folder);
        store = test::level_store("look", GetParam().levelload);
        ASSERT_EQ(game::prepare_world(world, test::level_options(GetParam().levelload, store)), 0);
    }
    void TearDown() override {
        target.reset();
        renderer.reset();
        gl.reset();
        if (!store.empty()) test::remove_store(store);
        if (folder.empty()) return;
        // A failed test keeps its pictures to look at, as does any run that asks.
        if (HasFailure() || std::getenv("HO_KEEP_PICTURES")) {
            std::cout << "pictures kept in " << folder.string() << "\n";
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The squirrel's renderers, the tail's apart from the rest.
    bool find_squirrel() {
        ho::Object* squirrel = nullptr;
        for (ho::Object* o : world.objects())
            if (o->active_in_hierarchy() && o->compare_tag("Player")) squirrel = o;
        ho::Object* tail_root = squirrel ? ho::find_part(*squirrel, "Tail 1") : nullptr;
        if (!tail_root) return false;
        squirrel->get_components_in_children<ho::MeshRenderer>(body, true);
        tail_root->get_components_in_children<ho::MeshRenderer>(tail, true);
        std::erase_if(body, [&](ho::MeshRenderer* r) { return std::find(tail.begin(), tail.end(), r) != tail.end(); });
        return !body.empty() && !tail.empty();
    }

    ho::PixelImage picture() {
        renderer->render(world, target->target());
        return target->read();
    }
    void keep(const ho::PixelImage& image, const std::string& name) {
        std::string error;
        EXPECT_TRUE(ho::write_png(image, (folder / (name + ".png")).string(), &error)) << error;
    }

    // Parts drawn flat black (no rim either) or left out, for one picture.
    struct Dressed {
        ho::MeshRenderer* renderer;
        ho::vec4 color;
        float rim_intensity;
        ho::ShadowMode shadow_mode;
    };
    ho::PixelImage picture_with(const std::vector<ho::MeshRenderer*>& black,
                                const std::vector<ho::MeshRenderer*>& left_out) {
        std::vector<Dressed> was;
        for (const auto* parts : {&black, &left_out})
            for (ho::MeshRenderer* r : *parts) was.push_back({r, r->color, r->rim_intensity, r->shadow_mode});
        for (ho::MeshRenderer* r : black) {
            r->color = {0.0f, 0.0f, 0.0f, 1.0f};
            r->rim_intensity = 0.0f;
        }
        for (ho::MeshRenderer* r : left_out) r->shadow_mode = ho::ShadowMode::shadows_only;
        ho::PixelImage image = picture();
        for (const Dressed& d : was) {
            d.renderer->color = d.color;
            d.renderer->rim_intensity = d.rim_intensity;
            d.renderer->shadow_mode = d.shadow_mode;
        }
        return image;
    }

    void wear(const char* fur) {
        for (const auto* parts : {&body, &tail})
            for (ho::MeshRenderer* r : *parts) r->texture = woodland::fur_texture(fur);
    }

    // Looks at the squirrel now: the share of its body in sight, and each coat against the ground.
    void look(int frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const ho::PixelImage ground = picture_with({}, all());
        const ho::PixelImage all_black = picture_with(all(), {});
        const Mask squirrel = darkened(ground, all_black);
        const Mask body_alone = darkened(ground, picture_with(body, tail));
        const Mask tail_in_front = darkened(picture_with(body, {}), all_black);
        int seen = 0;
        for (std::size_t i = 0; i < body_alone.size(); ++i) seen += body_alone[i] && !tail_in_front[i] ? 1 : 0;
        ASSERT_GT(count(squirrel), 300) << "the squirrel is not in the picture";
        ASSERT_GT(count(body_alone), 150);
        const float in_sight = static_cast<float>(seen) / static_cast<float>(count(body_alone));
        std::cout << GetParam().test_name << " frame " << frame << ": " << count(squirrel) << " pixels of squirrel, "
                  << in_sight * 100.0f << " % of its body in sight\n";
        EXPECT_GE(in_sight, body_in_sight) << "the tail hides the body";

        std::vector<ho::PixelImage> coats;
        for (const char* fur : woodland::fur_names) {
            SCOPED_TRACE(fur);
            wear(fur);
            coats.push_back(picture());
            const Contrast c = contrast(coats.back(), ground, squirrel);
            std::cout << "  " << fur << ": luminance " << c.mean << " apart on average, " << c.share * 100.0f
                      << " % of pixels " << apart << " or more\n";
            EXPECT_GE(c.mean, mean_apart);
            EXPECT_GE(c.share, share_apart);
        }
        coats.push_back(picture_with(body, {}));
        keep(close_ups(coats), "frame " + std::to_string(frame));
    }

    std::vector<ho::MeshRenderer*> all() const {
        std::vector<ho::MeshRenderer*> out = body;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }

    std::unique_ptr<ho::OffscreenGl> gl;
    std::unique_ptr<ho::FrameRenderer> renderer;
    std::unique_ptr<ho::OffscreenTarget> target;
    std::filesystem::path folder, store;
    ho::World world;
    std::vector<ho::MeshRenderer*> body, tail;
};

TEST_P(SquirrelLook, EveryCoatStandsOutFromTheGroundAndTheTailLeavesTheBodyInSight) {
    const View& view = GetParam();
    auto parsed = view.from_file ? game::read_script_file(test::level_script(view.script).string())
                                 : game::parse_script(view.script, view.test_name);
    auto* script = std::get_if<game::Script>(&parsed);
    ASSERT_TRUE(script) << std::get<game::ScriptError>(parsed).message;
    game::ScriptPlayer player(std::move(*script));
    int frame = 0;
    for (int until : view.frames) {
        for (; frame < until; ++frame) {
            auto error = player.apply(world, frame);
            ASSERT_FALSE(error) << error->message;
            world.step(1.0 / 60.0);
        }
        if (body.empty()) {
            ASSERT_TRUE(find_squirrel()) << "no squirrel tagged Player with a tail";
        }
        look(frame);
    }
}

INSTANTIATE_TEST_SUITE_P(ChaseView, SquirrelLook, ::testing::ValuesIn(views),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.test_name); });

}  // namespace
