/*
 * Keeps the player's consent answer as a small JSON object on disk, or in memory when the store
 * has no path. Writing and reading meet in the names `to_string` gives: they go into the file as
 * text and are turned back by searching the enum values. With a path, every read goes to the disk,
 * and content that does not parse is moved out of the way and yields the default answer, unknown
 * and none.
 */
#include "platform/ads/consent_store.h"

#include "platform/core/kept_files.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/prefs/damaged_file.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace ho {
namespace {

// The answer is a few dozen bytes; anything much longer is not ours.
constexpr std::size_t max_consent_file_bytes = std::size_t{64} << 10;

// The names come from `to_string`, so changing one there makes files already written unreadable
// here. A new status must join this list too, or a file holding it is refused.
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
    // The false argument turns exceptions off: bad syntax comes back as a discarded value and is
    // refused like a wrong shape.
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
    // A failed check also gives false, so a path that cannot be examined reads as a fresh store.
    if (!std::filesystem::exists(*file_, ec)) return {};
    std::string why;
    std::optional<StoredConsent> stored;
    if (auto text = read_text_file(*file_, why, max_consent_file_bytes)) stored = parse(*text, why);
    if (stored) return *stored;
    // Moved before logging, because the message tells where the file went.
    auto moved = move_aside(*file_, ec);
    log_error("consent file '{}' cannot be used ({}); {}; the player is asked again", file_->string(), why,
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
        // The inner block closes the stream before the rename below, since some platforms refuse
        // to rename an open file.
        std::ofstream out(side, std::ios::binary | std::ios::trunc);
        out << j.dump() << '\n';
        // Flushing here shows a full disk while the old file is still untouched. A failed open
        // ends up here too, as the stream keeps its error state.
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
