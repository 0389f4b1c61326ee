/*
 * Hands the banner's identifier and position to the secondary network and passes on requests to
 * load, show and hide it. Loading and showing are separate calls that share _adUnitId, which start
 * fills in, so start has to run before either. A load error is logged; the other callbacks do
 * nothing.
 */
#include "ads/secondary_banner_ad.h"

#include "platform/ads/ad_services.h"
#include "platform/core/log.h"
#include "platform/ui/enum_field.h"

namespace game {

void SecondaryBannerAd::start() {
    _adUnitId = _androidAdUnitId;
    // The position is given to the network once, not with each show, so a later change to
    // _bannerPosition does not move the banner by itself.
    ho::secondary_ads(world()).set_banner_position(_bannerPosition);
}

void SecondaryBannerAd::LoadBanner() {
    ho::BannerLoadOptions options;
    // Loading does not lead to showing: the banner appears only once ShowBannerAd is called.
    options.on_loaded = [] {};
    options.on_error = [](const std::string& message) { ho::log_info("Banner Error: {}", message); };
    ho::secondary_ads(world()).load_banner(_adUnitId, std::move(options));
}

void SecondaryBannerAd::ShowBannerAd() {
    ho::BannerShowOptions options;
    options.on_click = [] {};
    options.on_shown = [] {};
    options.on_hidden = [] {};
    ho::secondary_ads(world()).show_banner(_adUnitId, std::move(options));
}

// Unlike load and show, this names no placement.
void SecondaryBannerAd::HideBannerAd() { ho::secondary_ads(world()).hide_banner(); }

void register_secondary_banner_ad(ho::Registry& registry) {
    using P = ho::SecondaryBannerPosition;
    // Ties each position to the text that stands for it in the field; a position added to the enum
    // needs a pair here before it can be named.
    registry.add<SecondaryBannerAd>("SecondaryBannerAd")
        .custom_field(ho::ui_detail::enum_field("_bannerPosition", &SecondaryBannerAd::_bannerPosition,
                                                {{P::top_left, "TopLeft"},
                                                 {P::top_center, "TopCenter"},
                                                 {P::top_right, "TopRight"},
                                                 {P::bottom_left, "BottomLeft"},
                                                 {P::bottom_center, "BottomCenter"},
                                                 {P::bottom_right, "BottomRight"},
                                                 {P::center, "Center"}}))
        .field("_androidAdUnitId", &SecondaryBannerAd::_androidAdUnitId)
        .op("LoadBanner", &SecondaryBannerAd::LoadBanner)
        .op("ShowBannerAd", &SecondaryBannerAd::ShowBannerAd)
        .op("HideBannerAd", &SecondaryBannerAd::HideBannerAd);
}

}  // namespace game
