#pragma once
// The consent service's own small store: the player's answer, kept in a JSON file beside the
// preference store (not among the game's preference keys), so it survives restarts. A file that
// cannot be read as ours is set aside with one error line, and the player is asked again.

#include "platform/ads/consent_service.h"

#include <filesystem>
#include <optional>

namespace ho {

struct StoredConsent {
    ConsentStatus status = ConsentStatus::unknown;
    ConsentChoice choice = ConsentChoice::none;
    bool operator==(const StoredConsent&) const = default;
};

class ConsentStore {
public:
    // Without a file the answer lasts for this run only.
    ConsentStore() = default;
    explicit ConsentStore(std::filesystem::path file) : file_(std::move(file)) {}

    const std::optional<std::filesystem::path>& file() const { return file_; }
    // A missing file is a fresh store; a damaged one is moved aside and reads as fresh.
    StoredConsent read();
    // Written whole to a side file and moved over the old one, so a crash leaves one or the other.
    void write(const StoredConsent& consent);

private:
    std::optional<std::filesystem::path> file_;
    StoredConsent memory_;
};

}  // namespace ho
