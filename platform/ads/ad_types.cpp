/*
 * Turns the advert enums into fixed texts. They are string literals, so the returned pointers stay
 * valid for the whole run and must not be freed. The switches have no default case, which lets a
 * compiler warn about an enumerator without a text; a value outside the enum ends at "unknown".
 */
#include "platform/ads/ad_types.h"

namespace ho {

const char* to_string(AdFormat format) {
    switch (format) {
        case AdFormat::banner: return "banner";
        case AdFormat::interstitial: return "interstitial";
        case AdFormat::rewarded: return "rewarded";
        case AdFormat::rewarded_interstitial: return "rewarded_interstitial";
        case AdFormat::app_open: return "app_open";
    }
    return "unknown";
}

const char* to_string(AdNetwork network) {
    // Any value other than primary reads as "secondary", so a third network would need its own
    // branch here.
    return network == AdNetwork::primary ? "primary" : "secondary";
}

const char* to_string(AdPosition position) {
    // These texts are capitalised and joined, unlike the lower-case format names: top_left gives
    // "TopLeft", so comparisons must match the case.
    switch (position) {
        case AdPosition::top: return "Top";
        case AdPosition::bottom: return "Bottom";
        case AdPosition::center: return "Center";
        case AdPosition::top_left: return "TopLeft";
        case AdPosition::top_right: return "TopRight";
        case AdPosition::bottom_left: return "BottomLeft";
        case AdPosition::bottom_right: return "BottomRight";
    }
    return "unknown";
}

const char* to_string(AppState state) {
    return state == AppState::background ? "Background" : "Foreground";
}

const char* to_string(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::internal_error: return "internal error";
        case AdErrorCode::invalid_request: return "invalid request";
        case AdErrorCode::network_error: return "network error";
        case AdErrorCode::no_fill: return "no fill";
        case AdErrorCode::not_ready: return "not ready";
        case AdErrorCode::not_initialized: return "not initialised";
    }
    return "unknown";
}

}  // namespace ho
