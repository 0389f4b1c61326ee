/*
 * Builds the wording of missing-component errors and keeps each line from repeating while the same
 * scene stays the newest.
 */
#include "shell/wiring.h"

#include "platform/core/scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace game {

std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc buffer, so it is released with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (std::size_t colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

void log_missing(std::string text) {
    static unsigned long long scene = 0;
    static std::set<std::string, std::less<>> logged;
    // A new serial empties the set, so a line can appear again.
    if (scene != ho::Scene::newest_serial()) {
        scene = ho::Scene::newest_serial();
        logged.clear();
    }
    if (!logged.insert(text).second) return;
    ho::log_error("{}", text);
}

}  // namespace game
