// The consent answer's file of arbitrary bytes, read at start-up as the consent service reads it (a
// file that is not ours is set aside), then an answer written and read back: whatever was found, the
// store must end holding what was written.
#include "platform/ads/consent_store.h"
#include "platform/core/log.h"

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
        return fs::temp_directory_path() / ("hollowoak-fuzz-consent-" + std::to_string(getpid()));
    }();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.consent.json";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    ho::ConsentStore store(file);
    const ho::StoredConsent found = store.read();
    const ho::StoredConsent answer{ho::ConsentStatus::obtained,
                                   found.choice == ho::ConsentChoice::accepted ? ho::ConsentChoice::rejected
                                                                               : ho::ConsentChoice::accepted};
    store.write(answer);
    if (!(ho::ConsentStore(file).read() == answer)) __builtin_trap();
    return 0;
}
