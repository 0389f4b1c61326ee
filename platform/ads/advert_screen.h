#pragma once
// Where the local networks put their adverts and the consent form: UI objects of their own,
// persistent across scene loads and drawn over the game's canvases (banners, then full-screen
// adverts, then the consent form on top). One full-screen advert at a time. Main thread only.

#include "platform/ads/ad_services.h"
#include "platform/ads/advert_art.h"
#include "platform/core/ref.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ho {

class Advert;
class ConsentDialog;
class World;

struct FullScreenRequest {
    AdFormat format = AdFormat::interstitial;
    AdNetwork network = AdNetwork::primary;
    bool personalised = false;
    bool rewarded = false;
    float countdown = 0.0f;  // seconds, rewarded only
    std::function<void(bool earned)> closed;
    std::function<void()> clicked;
};

struct BannerLook {
    AdNetwork network = AdNetwork::primary;
    AdSize size;
    AdPosition position = AdPosition::bottom;
    bool personalised = false;
};

class AdvertScreen {
public:
    // Canvases of the game sit at sort order 0; these go over them.
    static constexpr int banner_sort_order = 900;
    static constexpr int advert_sort_order = 1000;
    static constexpr int consent_sort_order = 1100;
    // Reference pixels per point of an advert's size: the 720-pixel-high canvas stands for a phone
    // 480 points high, held sideways.
    static constexpr float pixels_per_point = 1.5f;

    explicit AdvertScreen(World& world) : world_(world) {}

    bool busy() const;
    // Puts a full-screen advert up; false (nothing shown) while another is up or no scene exists.
    bool present(FullScreenRequest request);
    std::optional<ShownAdvert> showing() const;
    bool press_close();

    // A banner slot is one banner view's place on screen.
    int add_banner_slot();
    void show_banner(int slot, const BannerLook& look);
    void hide_banner(int slot);
    void remove_banner_slot(int slot);
    std::vector<ShownBanner> banners() const;
    // Where a banner of `size` at `position` sits on the 1280 x 720 canvas.
    static Rect banner_rect(AdSize size, AdPosition position);

    bool present_consent(std::function<void(ConsentChoice)> answered);
    bool consent_showing() const;
    bool press_consent(ConsentChoice choice);

private:
    struct BannerSlot {
        Ref<Object> object;
        BannerLook look;
        bool shown = false;
    };
    Object* layer();
    Object* new_canvas(const std::string& name, int sort_order);
    void close_button(Object& root, Advert& advert);
    void build_banner(Object& frame, const BannerLook& look, vec2 size);

    World& world_;
    Ref<Object> layer_;
    Ref<Advert> advert_;
    ShownAdvert shown_;
    Ref<ConsentDialog> consent_;
    std::map<int, BannerSlot> banners_;
    int next_slot_ = 1;
};

}  // namespace ho
