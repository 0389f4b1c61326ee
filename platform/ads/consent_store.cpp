#include "platform/ads/consent_store.h"

#include "platform/core/kept_files.h"
#include "platform/core/log.h"
#include "platform/prefs/damaged_file.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace ho {
namespace {

std::optional<ConsentStatus> status_named(const std::string& name) {
    for (ConsentStatus s : {ConsentStatus::unknown, ConsentStatus::not_required, ConsentStatus::required, ConsentStatus::obtained})
        if (name == to_string(s)) return s;
    return std::nullopt;
}

std::optional<ConsentChoice> choice_named(const std::string& name) {
    for (ConsentChoice c : {ConsentChoice::none, ConsentChoice::accepted, ConsentChoice::rejected})
        if (name == to_string(c)) return c;
    return std::nullopt;
}

// What the file says, or why it is not ours.
std::optional<StoredConsent> parse(const std::string& text, std::string& why) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    auto status = j.find("status");
    auto choice = j.find("choice");
    if (status == j.end() || !status->is_string() || choice == j.end() || !choice->is_string()) {
        why = "\"status\" and \"choice\" are missing";
        return std::nullopt;
    }
    auto s = status_named(status->get<std::string>());
    auto c = choice_named(choice->get<std::string>());
    if (!s || !c) {
        why = "unknown status or choice";
        return std::nullopt;
    }
    return StoredConsent{*s, *c};
}

}  // namespace

StoredConsent ConsentStore::read() {
    if (!file_) return memory_;
    std::error_code ec;
    if (!std::filesystem::exists(*file_, ec)) return {};
    std::ifstream in(*file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string why = "it cannot be read";
    std::optional<StoredConsent> stored = in ? parse(text.str(), why) : std::nullopt;
    if (stored) return *stored;
    auto moved = move_aside(*file_, ec);
    log_error("consent file '{}' is damaged ({}); {}; the player is asked again", file_->string(), why,
              moved ? "kept as '" + moved->string() + "'" : "it stays where it is");
    return {};
}

void ConsentStore::write(const StoredConsent& consent) {
    if (!file_) {
        memory_ = consent;
        return;
    }
    const nlohmann::json j = {{"status", to_string(consent.status)}, {"choice", to_string(consent.choice)}};
    std::filesystem::path side = *file_;
    side += ".new";
    std::error_code ec;
    {
        std::ofstream out(side, std::ios::binary | std::ios::trunc);
        out << j.dump() << '\n';
        if (!out.flush()) {
            log_error("consent file '{}' cannot be written; the answer lasts for this run only", side.string());
            memory_ = consent;
            return;
        }
    }
    std::filesystem::rename(side, *file_, ec);
    if (ec) log_error("consent file '{}' cannot be replaced: {}", file_->string(), ec.message());
    keep_written_files();
}

}  // namespace ho
