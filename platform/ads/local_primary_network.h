#pragma once
// The primary network as a local test service (see primary_ad_network.h for what the game may rely
// on). Its adverts are the game's own house adverts on our screen; its behaviour comes from the
// settings under "ads.primary" (network_behaviour.h), plus:
//
//   sample_units.android.FORMAT, sample_units.iphone.FORMAT   test-mode unit identifiers
//   keyword          the targeting keyword (default "woodland")
//   reward_amount    what a rewarded advert reports it paid (default 10; the game pays its own)

#include "platform/ads/local_context.h"
#include "platform/ads/primary_ad_network.h"

#include <memory>

namespace ho {

class LocalPrimaryNetwork : public PrimaryAdNetwork {
public:
    explicit LocalPrimaryNetwork(LocalAdContext context);
    ~LocalPrimaryNetwork() override;

    void set_ios_app_pause_on_background(bool pause) override;
    void set_request_configuration(const RequestConfiguration& configuration) override;
    void initialize(std::function<void(const InitializationStatus&)> on_complete) override;
    bool initialized() const override;
    int subscribe_app_state(std::function<void(AppState)> handler) override;
    void unsubscribe_app_state(int subscription) override;
    void run_on_next_frame(std::function<void()> work) override;

    std::shared_ptr<BannerView> create_banner(std::string_view unit_id, AdSize size, AdPosition position) override;
    void load_interstitial(std::string_view unit_id, const AdRequest& request,
                           AdLoadCallback<InterstitialAd> on_loaded) override;
    void load_rewarded(std::string_view unit_id, const AdRequest& request, AdLoadCallback<RewardedAd> on_loaded) override;
    void load_rewarded_interstitial(std::string_view unit_id, const AdRequest& request,
                                    AdLoadCallback<RewardedInterstitialAd> on_loaded) override;
    void load_app_open(std::string_view unit_id, ScreenOrientation orientation, const AdRequest& request,
                       AdLoadCallback<AppOpenAd> on_loaded) override;
    void open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed) override;

    std::string sample_unit_id(AdFormat format, RuntimePlatform platform) const override;
    std::string targeting_keyword() const override;

    // What the game last configured, for tests.
    RequestConfiguration request_configuration() const;
    bool pauses_on_background() const;

    struct Core;

private:
    template <typename Ad, typename Local>
    void load_full_screen(AdFormat format, std::string_view unit_id, AdLoadCallback<Ad> on_loaded);

    std::shared_ptr<Core> core_;
};

}  // namespace ho
