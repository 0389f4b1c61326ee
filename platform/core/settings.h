#pragma once
// Settings read from a JSON file (--settings): identifiers and behaviour switches of the engine's
// services, such as the advert networks' ids or a forced offline device. Values are looked up by a
// dotted path ("device.offline"); a missing or mistyped value gives the caller's default.

#include "platform/core/world.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace ho {

class Settings : public Subsystem {
public:
    explicit Settings(World& world) {}

    // Replaces the settings with the file's; a missing, unreadable or broken file (a folder, a device)
    // logs one error and keeps them.
    bool load_file(const std::filesystem::path& file);
    void set_data(nlohmann::json data) {
        data_ = std::move(data);
        warned_.clear();
    }
    const nlohmann::json& data() const { return data_; }

    bool get_bool(std::string_view path, bool fallback) const;
    double get_number(std::string_view path, double fallback) const;
    std::string get_text(std::string_view path, std::string_view fallback) const;
    // The number at `path` kept within [low, high], or `fallback` when it is absent. A value out of
    // range is used as the nearest bound and one of another type as the fallback, each with a warning
    // naming the key.
    double number_within(std::string_view path, double fallback, double low, double high) const;
    // The value at `path`, or null.
    const nlohmann::json* find(std::string_view path) const;
    // A warning about the value at `path`, once for as long as these settings are kept: the services
    // read their values again at every load.
    void warn_once(std::string_view path, std::string_view what) const;

private:
    nlohmann::json data_ = nlohmann::json::object();
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace ho
