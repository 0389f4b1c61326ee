#pragma once
// The secondary network as a local test service (see secondary_ad_network.h for what the game may
// rely on). Behaviour from the settings under "ads.secondary" (network_behaviour.h; its
// failure_code is the index of a SecondaryLoadError), plus:
//
//   placements     {"name": "banner" | "interstitial" | "rewarded", ...}; by default the game's five
//   test_game_id   the fixed game identifier for test mode (default "1000007")
//   supported      false to play a platform the network does not serve (default true on Android
//                  and iPhone; never on the "other" platform)

#include "platform/ads/local_context.h"
#include "platform/ads/secondary_ad_network.h"

#include <memory>

namespace ho {

class LocalSecondaryNetwork : public SecondaryAdNetwork {
public:
    explicit LocalSecondaryNetwork(LocalAdContext context);
    ~LocalSecondaryNetwork() override;

    bool is_initialized() const override;
    bool is_supported() const override;
    void initialize(std::string_view game_id, bool test_mode, SecondaryInitListener* listener) override;
    bool test_mode() const override;
    void load(std::string_view placement, SecondaryLoadListener* listener) override;
    void show(std::string_view placement, SecondaryShowListener* listener) override;
    void set_banner_position(SecondaryBannerPosition position) override;
    void load_banner(std::string_view placement, BannerLoadOptions options) override;
    void show_banner(std::string_view placement, BannerShowOptions options) override;
    void hide_banner() override;
    std::string test_game_id() const override;

    // For tests: the game identifier it was initialised with, and whether a placement is loaded.
    std::string game_id() const;
    bool loaded(std::string_view placement) const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace ho
