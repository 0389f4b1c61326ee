#pragma once
// A world with the ad controller on its own object, as the menu scene authors it: the secondary
// network's adapters beside it, the five overlays' originals switched off beneath it, and the
// three advert services replaced by recording fakes.

#include "ads/ad_overlay.h"
#include "ads/ads_controller.h"
#include "ads/loadingadsoff.h"
#include "ads/secondary_ads_initilization.h"
#include "ads/secondary_banner_ad.h"
#include "ads/secondary_intertisial.h"
#include "ads/secondary_rewarded.h"
#include "app/game_components.h"
#include "fake_ad_services.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "shell/saved_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test {

// Which of the secondary network's adapters sit beside the controller.
struct Adapters {
    bool initialiser = true, banner = true, interstitial = true, rewarded = true;
};

class AdsTest : public ::testing::Test {
protected:
    AdsTest() {
        game::register_game_components(ho::Registry::global());
        world.service<ho::Device>();
        world.service<ho::Settings>();
        fakes = std::make_unique<FakeAdServices>(world);
        world.create_empty_scene("menu", 0);
    }

    void set_platform(const char* name) { world.service<ho::Settings>().set_data({{"ads", {{"platform", name}}}}); }
    void go_offline() { world.service<ho::Device>().force_reachability(ho::Reachability::not_reachable); }

    // The controller's object, made switched off so `setup` can author fields before it wakes.
    game::AdsController* make_controller(const std::function<void(game::AdsController&)>& setup = {},
                                         Adapters adapters = {}) {
        ho::Object* object = world.create_object("Ads Controller");
        object->set_active(false);
        auto* controller = object->add_component<game::AdsController>();
        author_overlays(*controller);
        if (setup) setup(*controller);
        if (adapters.initialiser) object->add_component<game::SecondaryAdsInitilization>();
        if (adapters.banner) object->add_component<game::SecondaryBannerAd>();
        if (adapters.interstitial) object->add_component<game::SecondaryIntertisial>();
        if (adapters.rewarded) object->add_component<game::SecondaryRewarded>();
        object->set_active(true);
        return controller;
    }

    // Runs the start-up through to the loads' answers.
    game::AdsController* started_controller(const std::function<void(game::AdsController&)>& setup = {},
                                            Adapters adapters = {}) {
        auto* controller = make_controller(setup, adapters);
        frame();  // start: the network is asked to initialise
        fakes->primary->complete_initialisation();
        frame();  // the start-up runs on the main thread
        frame();  // the loads answer
        return controller;
    }

    void frame() { world.step(1.0 / 60.0); }
    void seconds(double s) { world.run_frames(static_cast<int>(std::lround(s * 60.0))); }

    int coins() { return game::progress(world).get(game::keys::coins); }
    void set_coins(int n) { game::progress(world).set(game::keys::coins, n); }

    // Live copies of an overlay, by the name of its original.
    int overlays_named(const std::string& name) const {
        int n = 0;
        for (ho::Object* o : world.objects())
            if (o->name() == name && o->parent() == nullptr && o->active_in_hierarchy() && !o->destroy_pending()) ++n;
        return n;
    }

    bool logged(const std::string& text) const {
        const auto& lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const ho::LogLine& l) { return l.text == text; });
    }
    int count_logged(const std::string& text) const {
        const auto& lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const ho::LogLine& l) { return l.text == text; }));
    }

    ho::LogCapture log;
    ho::World world;
    std::unique_ptr<FakeAdServices> fakes;

private:
    void author_overlays(game::AdsController& controller) {
        ho::Object* holder = controller.object().create_child("Overlays");
        holder->set_active(false);
        auto overlay = [&](const char* name) {
            ho::Object* o = holder->create_child(name);
            o->add_component<game::AdOverlay>();
            return o;
        };
        ho::Object* loading = overlay("Loading");
        loading->add_component<game::Loadingadsoff>();
        controller.AdloadingScreen.reset(loading);
        controller.nointernetconnect.reset(overlay("No Internet"));
        controller.novideoload.reset(overlay("No Video"));
        controller.rewardgivenob.reset(overlay("Reward Given"));
        controller.reward_intob.reset(overlay("Rewarded Interstitial"));
    }
};

}  // namespace test
