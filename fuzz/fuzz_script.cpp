// A headless script of arbitrary bytes, parsed and then played into a world for its frames.
#include "app/script.h"
#include "fuzz/fuzz_setup.h"
#include "platform/device/device.h"
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::set_up_game_once();
    auto parsed = game::parse_script(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    auto* script = std::get_if<game::Script>(&parsed);
    if (!script) return 0;
    // Playing the commands into an empty world reaches the input and device with every value the
    // parser lets through; presses find no button and end the run, as they would in the game.
    int last_frame = 0;
    for (const auto& cmd : script->commands) last_frame = std::max(last_frame, cmd.frame);
    ho::World world;
    world.service<ho::Input>();
    world.service<ho::Device>();
    game::ScriptPlayer player(std::move(*script));
    int frames = std::min(last_frame, 64);
    auto& input = world.service<ho::Input>();
    for (int frame = 0; frame <= frames; ++frame) {
        if (player.apply(world, frame)) break;
        world.step(1.0 / 60.0);
        // What a script can make the game read is what a player can: a stick's push, a finger on
        // the screen. The camera axes follow a finger's drag, which the screen's width bounds.
        for (std::string_view axis : {"Vertical", "Horizontal"})
            if (!(std::abs(input.axis(axis)) <= 1.0f)) __builtin_trap();
        const float longest_drag = ho::TouchLayout{}.drag_scale * ho::TouchEvent::screen_width;
        for (std::string_view axis : {"Mouse X", "Mouse Y"})
            if (!(std::abs(input.axis(axis)) <= std::max(1.0f, longest_drag))) __builtin_trap();
        for (const ho::TouchEvent& touch : input.touches())
            if (!(touch.x >= 0.0f && touch.x <= ho::TouchEvent::screen_width && touch.y >= 0.0f &&
                  touch.y <= ho::TouchEvent::screen_height))
                __builtin_trap();
    }
    return 0;
}
