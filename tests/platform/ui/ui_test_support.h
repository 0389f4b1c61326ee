#pragma once
// A world with a Canvas and helpers to lay UI objects out in it; shared by the UI tests.

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui_rect.h"

#include <gtest/gtest.h>

namespace ui_test {

// A UI object under `parent`, its top-left corner at `at` and `size` big, pinned to the parent's
// top left.
inline ho::Object* add_box(ho::Object& parent, const std::string& name, ho::vec2 at, ho::vec2 size) {
    ho::Object* o = parent.create_child(name);
    auto* r = o->add_component<ho::UiRect>();
    r->anchor_min = r->anchor_max = {0.0f, 0.0f};
    r->pivot = {0.0f, 0.0f};
    r->anchored_position = at;
    r->size = size;
    return o;
}

class UiWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.create_empty_scene("ui test");
        canvas_object = world.create_object("Canvas");
        canvas = canvas_object->add_component<ho::Canvas>();
    }

    ho::LogCapture log;
    ho::World world;
    ho::Object* canvas_object = nullptr;
    ho::Canvas* canvas = nullptr;
};

}  // namespace ui_test
