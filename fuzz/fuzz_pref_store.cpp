// A preference store file of arbitrary bytes: opened (checked, loaded or set aside), written to and
// opened again. Every input must end in a store that works, on disk or in memory.
#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        ho::Log::set_echo(false);
        fs::path dir = fs::temp_directory_path() / ("hollowoak-fuzz-prefs-" + std::to_string(getpid()));
        return dir;
    }();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.db";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        auto store = ho::PrefStore::open(file);
        for (const auto& [key, value] : store->entries()) store->set_int(key, value.is_int() ? value.i + 1 : 1);
        store->set_float("fuzz", 0.5f);
        store->flush();
    }
    auto again = ho::PrefStore::open(file);
    if (again->saves_to_disk() && again->get_float("fuzz") != 0.5f) __builtin_trap();
    return 0;
}
