#pragma once
// Shared pieces of the render tests: a fixture with a small daylight scene (ground, camera, sun),
// pictures taken through render_screenshot and read back from the PNG, and ways of finding
// coloured pixels in them. Tests that need GL skip, saying why, where no context can be had.

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/gl_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/render_components.h"
#include "platform/render/screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace render_test {

// Reads a PNG into a picture (rows from the top).
std::optional<ho::PixelImage> load_png(const std::string& path);

// Whether this machine gives a GL context offscreen; asked once.
bool offscreen_gl_available(std::string* why);

struct Region {
    int count = 0;
    float mean_x = 0.0f;  // 0 left .. 1 right
    float mean_y = 0.0f;  // 0 top .. 1 bottom
};
Region find(const ho::PixelImage& image, const std::function<bool(const ho::vec4&)>& wanted);
// The mean colour of a box of pixels given in fractions of the picture.
ho::vec4 mean_color(const ho::PixelImage& image, float x0, float y0, float x1, float y1);
std::string text(const ho::vec4& c);
bool reddish(const ho::vec4& c);
bool bluish(const ho::vec4& c);
bool greenish(const ho::vec4& c);

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A box of `color` resting on the ground at (x, z).
    ho::MeshRenderer* add_box(const std::string& name, ho::vec3 position, ho::vec4 color, ho::vec3 size = ho::vec3(1.0f));

    // The world as a 320 × 180 PNG in the test's folder (kept when the test fails), read back.
    ho::PixelImage shoot(const std::string& name, int width = 320, int height = 180);
    std::string png_path(const std::string& name) const;

    ho::LogCapture log;
    ho::World world;
    ho::Camera* camera = nullptr;
    ho::Light* sun = nullptr;
    ho::MeshRenderer* ground = nullptr;
    std::filesystem::path folder;
};

}  // namespace render_test
