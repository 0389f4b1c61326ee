#pragma once
// Values shared by the two advert networks and the consent service: formats, banner sizes and
// positions, errors, paid values, rewards and the request every load carries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

enum class AdFormat { banner, interstitial, rewarded, rewarded_interstitial, app_open };
const char* to_string(AdFormat format);

// Which of the two local networks served an advert (for the dump and the creative's caption).
enum class AdNetwork { primary, secondary };
const char* to_string(AdNetwork network);

// A banner's size in density-independent points. The smart banner takes the screen's full width.
struct AdSize {
    int width = 320;
    int height = 50;
    bool full_width = false;

    static AdSize banner() { return {320, 50, false}; }
    static AdSize medium_rectangle() { return {300, 250, false}; }
    static AdSize smart_banner() { return {0, 50, true}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { top, bottom, center, top_left, top_right, bottom_left, bottom_right };
const char* to_string(AdPosition position);

// The app as the operating system sees it, reported by the primary network's app-state notice.
enum class AppState { background = 0, foreground = 1 };
const char* to_string(AppState state);

enum class ScreenOrientation { portrait, landscape };

// Error codes the networks answer with; `--settings` can make a network answer every load with one.
enum class AdErrorCode {
    internal_error = 0,   // the network failed in itself
    invalid_request = 1,  // an empty or unknown unit identifier or placement
    network_error = 2,    // no internet connection
    no_fill = 3,          // the network had no advert for this request
    not_ready = 4,        // a show asked of an advert that is not loaded, already shown or destroyed
    not_initialized = 5,  // a request before the network finished initialising
};
const char* to_string(AdErrorCode code);

struct AdError {
    AdErrorCode code = AdErrorCode::internal_error;
    std::string message;
};

// What an impression earned, reported by the paid event.
struct AdValue {
    std::string currency_code;
    std::int64_t value_micros = 0;
};

// What a rewarded advert reports when it pays out; the game decides what it is worth.
struct Reward {
    std::string type;
    double amount = 0.0;
};

// One advert request. The network stamps it with the consent status when the load is made, so
// an advert knows whether it may be personalised.
struct AdRequest {
    std::vector<std::string> keywords;
};

}  // namespace ho
