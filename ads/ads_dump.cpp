/*
 * Builds a JSON snapshot of the advert state by reading two sources: the ad controller singleton,
 * for the adverts and overlays it holds, and the world's ad services, for what is on screen,
 * network start-up and consent. The entry point finds the controller first and hands it to one
 * helper per section. The helpers only read, and they report something absent as null, false or an
 * empty array, so the keys stay the same from dump to dump. Ordered JSON keeps those keys in the
 * order written here.
 */
#include "ads/ads_dump.h"

#include "ads/ads_controller.h"
#include "platform/ads/ad_services.h"

#include <ctime>

namespace game {
namespace {

using json = nlohmann::ordered_json;

// Whether the banner on screen of that network and size was served personalised; null when none shows.
json shown_personalised(ho::World& world, ho::AdNetwork network, std::optional<ho::AdSize> size = std::nullopt) {
    for (const ho::ShownBanner& shown : ho::ad_services(world).banners())
        if (shown.network == network && (!size || shown.size == *size)) return shown.personalised;
    return nullptr;
}

json dump_banner(ho::World& world, const std::shared_ptr<ho::BannerView>& banner) {
    if (!banner) return nullptr;
    // Both of the controller's banner views pass through here with the same network, so the size
    // picks out the matching entry on screen. A hidden view skips the lookup and reports null.
    return {{"shown", banner->visible()},
            {"position", ho::to_string(banner->position())},
            {"network", "primary"},
            {"personalised", banner->visible() ? shown_personalised(world, ho::AdNetwork::primary, banner->size()) : json()}};
}

// Without a main banner of its own the controller shows the secondary network's.
json dump_main_banner(ho::World& world, const AdsController& controller) {
    // The controller's own view wins even while hidden: it then reads "shown": false and the
    // secondary network is not consulted.
    if (controller.bannerView) return dump_banner(world, controller.bannerView);
    const json personalised = shown_personalised(world, ho::AdNetwork::secondary);
    if (personalised.is_null()) return nullptr;
    // "shown" can be a constant because the lookup above only finds banners on screen.
    return {{"shown", true}, {"position", nullptr}, {"network", "secondary"}, {"personalised", personalised}};
}

json dump_overlays(const AdsController& c) {
    const std::pair<const ho::Ref<ho::Object>*, const char*> live[] = {{&c.ob, "loading"},
                                                                       {&c.obnointernet, "no_internet"},
                                                                       {&c.obnovideo, "no_video"},
                                                                       {&c.obrewardgiven, "reward_given"},
                                                                       {&c.obreward_int, "rewarded_interstitial"}};
    // Starts as an explicit array because a default json would stay null with no overlay live.
    // With c.ob and c.obnovideo live the result is ["loading", "no_video"], in table order.
    json out = json::array();
    for (const auto& [ref, name] : live)
        if (*ref) out.push_back(name);
    return out;
}

template <typename Ad>
bool loaded(const std::shared_ptr<Ad>& ad) {
    // A missing advert counts as not loaded, so callers need no null check.
    return ad && ad->can_show();
}

json dump_held(const AdsController& c) {
    return {{"banner", c.bannerView && c.bannerView->loaded()},
            {"interstitial", loaded(c.interstitialAd)},
            {"rewarded", loaded(c.rewardedAd)},
            {"rewarded_interstitial", loaded(c.rewardedInterstitialAd)},
            {"app_open", loaded(c.appOpenAd)}};
}

json dump_showing(ho::World& world) {
    const auto shown = ho::ad_services(world).showing();
    if (!shown) return nullptr;
    return {{"format", ho::to_string(shown->format)}, {"network", ho::to_string(shown->network)}};
}

// The expiry as UTC date and time, "2026-12-25T11:30:00Z"; null without an app-open advert.
json dump_app_open_expiry(const AdsController& c) {
    if (!c.appOpenAd) return nullptr;
    const std::time_t t = std::chrono::system_clock::to_time_t(c.appOpenExpireTime);
    std::tm utc{};
    gmtime_r(&t, &utc);
    // The text takes 20 characters and a terminator; the returned json copies it out of this local
    // buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

json dump_ads(ho::World& world) {
    // The singleton is held as its wiring base type, so the cast also yields null when no instance
    // exists.
    const auto* controller = dynamic_cast<const AdsController*>(wiring::AdsController::_instance.get());
    if (!controller) return nullptr;
    ho::AdServices& services = ho::ad_services(world);
    return {{"initialised", {{"primary", services.primary().initialized()}, {"secondary", services.secondary().is_initialized()}}},
            {"banner", dump_main_banner(world, *controller)},
            {"banner_rect", dump_banner(world, controller->bannerViewRec)},
            {"overlays", dump_overlays(*controller)},
            {"showing", dump_showing(world)},
            {"held", dump_held(*controller)},
            {"app_open_expires", dump_app_open_expiry(*controller)},
            {"consent", ho::to_string(services.consent().status())},
            {"consent_choice", ho::to_string(services.consent().choice())},
            {"personalised", services.last_request_personalised() ? json(*services.last_request_personalised()) : json()}};
}

}  // namespace game
