/*
 * Holds one JSON document and answers lookups in it by dotted path. A load parses into a separate
 * value and moves it in only once it has proved to be a JSON object, so a failed load leaves the
 * held document untouched. The typed getters share one walk down the tree and turn a missing or
 * mistyped value into the caller's fallback.
 */
#include "platform/core/settings.h"

#include "platform/core/text_file.h"
#include "platform/core/log.h"

namespace ho {

bool Settings::load_file(const std::filesystem::path& file) {
    std::string why;
    auto text = read_text_file(file, why);
    if (!text) {
        log_error("settings file '{}' {}; the settings stay as they were", file.string(), why);
        return false;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        log_error("settings file '{}' is not a JSON object; the settings stay as they were", file.string());
        return false;
    }
    data_ = std::move(parsed);
    return true;
}

const nlohmann::json* Settings::find(std::string_view path) const {
    const nlohmann::json* node = &data_;
    while (!path.empty()) {
        // "device.offline" takes "device", then "offline", which empties the path and ends the
        // loop.
        std::size_t dot = path.find('.');
        std::string key(path.substr(0, dot));
        if (!node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return node;
}

bool Settings::get_bool(std::string_view path, bool fallback) const {
    const nlohmann::json* v = find(path);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

double Settings::get_number(std::string_view path, double fallback) const {
    const nlohmann::json* v = find(path);
    return v && v->is_number() ? v->get<double>() : fallback;
}

std::string Settings::get_text(std::string_view path, std::string_view fallback) const {
    const nlohmann::json* v = find(path);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

}  // namespace ho
