/*
 * Turns consent statuses and choices into text; ConsentStore writes these names to its file and
 * matches them when reading, so a changed name makes files that hold the old one unreadable.
 */
#include "platform/ads/consent_service.h"

namespace ho {

const char* to_string(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::unknown: return "unknown";
        case ConsentStatus::not_required: return "not_required";
        case ConsentStatus::required: return "required";
        case ConsentStatus::obtained: return "obtained";
    }
    return "unknown";
}

const char* to_string(ConsentChoice choice) {
    switch (choice) {
        case ConsentChoice::none: return "none";
        case ConsentChoice::accepted: return "accepted";
        case ConsentChoice::rejected: return "rejected";
    }
    return "none";
}

}  // namespace ho
