#include "platform/core/settings.h"

#include "platform/core/log.h"
#include "platform/core/text_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace ho {

namespace {

using Json = nlohmann::json;

// Builds the document as the library's own parser does, keeping the keys that lead to the value being
// read, so a value that cannot be read is named by its key.
class KeyTrackingParser : public nlohmann::json_sax<Json> {
public:
    explicit KeyTrackingParser(Json& into) : dom_(into, false) {}

    bool null() override { return dom_.null(); }
    bool boolean(bool v) override { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) override { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& text) override { return dom_.number_float(v, text); }
    bool string(string_t& v) override { return dom_.string(v); }
    bool binary(binary_t& v) override { return dom_.binary(v); }
    bool start_object(std::size_t n) override {
        keys_.emplace_back();
        return dom_.start_object(n);
    }
    bool key(string_t& k) override {
        keys_.back() = k;
        return dom_.key(k);
    }
    bool end_object() override {
        keys_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) override { return dom_.start_array(n); }
    bool end_array() override { return dom_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        std::string where;
        for (const std::string& k : keys_) where += (where.empty() ? "" : ".") + k;
        // The library's message ends with the reason, after its own prefix.
        std::string reason = e.what();
        if (const auto at = reason.find("] "); at != std::string::npos) reason = reason.substr(at + 2);
        constexpr std::size_t longest = 200;
        if (reason.size() > longest) reason = reason.substr(0, longest) + "...";
        error_ = where.empty() ? reason : fmt::format("{} cannot be read ({})", where, reason);
        return false;
    }

    const std::string& error() const { return error_; }

private:
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<std::string> keys_;
    std::string error_;
};

}  // namespace

bool Settings::load_file(const std::filesystem::path& file) {
    std::string why;
    auto text = read_text_file(file, why);
    if (!text) {
        log_error("settings file '{}' {}; the settings stay as they were", file.string(), why);
        return false;
    }
    Json parsed;
    KeyTrackingParser parser(parsed);
    if (!Json::sax_parse(*text, &parser)) {
        log_error("settings file '{}': {}; the settings stay as they were", file.string(), parser.error());
        return false;
    }
    if (!parsed.is_object()) {
        log_error("settings file '{}' is not a JSON object; the settings stay as they were", file.string());
        return false;
    }
    set_data(std::move(parsed));
    return true;
}

const nlohmann::json* Settings::find(std::string_view path) const {
    const nlohmann::json* node = &data_;
    while (!path.empty()) {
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

double Settings::number_within(std::string_view path, double fallback, double low, double high) const {
    const nlohmann::json* v = find(path);
    if (!v) return fallback;
    if (!v->is_number()) {
        warn_once(path, fmt::format("is {}, not a number; {} is used", v->dump().substr(0, 80), fallback));
        return fallback;
    }
    const double asked = v->get<double>();
    const double kept = std::clamp(asked, low, high);
    if (kept != asked) warn_once(path, fmt::format("is {}; {} is used, the nearest of {} to {}", asked, kept, low, high));
    return kept;
}

void Settings::warn_once(std::string_view path, std::string_view what) const {
    if (!warned_.emplace(path).second) return;
    log_warning("settings: {} {}", path, what);
}

}  // namespace ho
