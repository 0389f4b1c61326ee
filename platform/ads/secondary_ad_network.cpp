/*
 * Maps the secondary network's result and error enumerators to fixed upper-case names. The
 * overloads share no state and return string literals, so a caller may keep the pointer and must
 * not free it.
 */
#include "platform/ads/secondary_ad_network.h"

namespace ho {

const char* to_string(ShowCompletionState state) {
    switch (state) {
        case ShowCompletionState::completed: return "COMPLETED";
        case ShowCompletionState::skipped: return "SKIPPED";
        case ShowCompletionState::unknown: return "UNKNOWN";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. With no
    // default label in the switch, a compiler can still warn when a new enumerator has no case.
    return "UNKNOWN";
}

const char* to_string(SecondaryInitError error) {
    switch (error) {
        case SecondaryInitError::internal_error: return "INTERNAL_ERROR";
        case SecondaryInitError::invalid_argument: return "INVALID_ARGUMENT";
        case SecondaryInitError::ad_blocker_detected: return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

const char* to_string(SecondaryLoadError error) {
    // Cases go by enumerator, but the order in the enum still matters: the failure_code setting is
    // an index into it, so 4 means no_fill.
    switch (error) {
        case SecondaryLoadError::unknown: return "UNKNOWN";
        case SecondaryLoadError::initialize_failed: return "INITIALIZE_FAILED";
        case SecondaryLoadError::internal_error: return "INTERNAL_ERROR";
        case SecondaryLoadError::invalid_argument: return "INVALID_ARGUMENT";
        case SecondaryLoadError::no_fill: return "NO_FILL";
        case SecondaryLoadError::timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* to_string(SecondaryShowError error) {
    switch (error) {
        case SecondaryShowError::not_initialized: return "NOT_INITIALIZED";
        case SecondaryShowError::not_ready: return "NOT_READY";
        case SecondaryShowError::video_player_error: return "VIDEO_PLAYER_ERROR";
        case SecondaryShowError::invalid_argument: return "INVALID_ARGUMENT";
        case SecondaryShowError::no_connection: return "NO_CONNECTION";
        case SecondaryShowError::already_showing: return "ALREADY_SHOWING";
        case SecondaryShowError::internal_error: return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

}  // namespace ho
