// A scene file of arbitrary bytes, read with every class the game registers: the JSON reader,
// templates, components and field values. A refused file is fine; a crash, a hang, a sanitizer
// report or running out of memory is not.
#include "fuzz/fuzz_setup.h"
#include "platform/content/scene_loader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::set_up_game_once();
    ho::World world;
    ho::Scene scene("fuzz", -1);
    ho::load_scene_text(world, scene, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    return 0;
}
