// The consent script's loop and its error paths, ad points, and the way to the consent scene.

#include "ads/adsshow.h"
#include "ads/gdpr_script.h"
#include "ads_fixture.h"

namespace {

using test::AdsTest;

// The fake consent service calls back before it returns, so a single frame carries the script from
// its update request through loading to a shown form. No test here has to wait for an answer.
class AdsConsent : public AdsTest {
protected:
    // The script has already run its opening steps when this returns, so statuses, errors and
    // settings must be in place before the call. The world owns the object; the pointer is only
    // for reading its fields.
    game::GDPRScript* start_script() {
        auto* script = world.create_object("Consent")->add_component<game::GDPRScript>();
        frame();
        return script;
    }
};

TEST_F(AdsConsent, TheRequestIsForTheDebugGeographyAndNotUnderAge) {
    world.service<ho::Settings>().set_data({{"consent", {{"test_device_hashed_id", "00112233445566778899AABBCCDDEEFF"}}}});
    start_script();
    const auto& p = fakes->consent->parameters;
    EXPECT_FALSE(p.tag_for_under_age_of_consent);
    EXPECT_EQ(p.debug_settings.debug_geography, ho::DebugGeography::eea);
    EXPECT_EQ(p.debug_settings.test_device_hashed_ids, std::vector<std::string>{"00112233445566778899AABBCCDDEEFF"});
}

TEST_F(AdsConsent, NotRequiredLoadsAnAvailableFormWithoutShowingIt) {
    struct Case {
        bool available;
        int loads;
    };
    // Both passes share one world and one fake, hence the load counter is zeroed each time. With a
    // form available the script loads once and keeps it; without one it never asks.
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.available);
        fakes->consent->form_loads = 0;
        fakes->consent->consent_status = ho::ConsentStatus::not_required;
        fakes->consent->form_available = c.available;
        auto* script = start_script();
        EXPECT_EQ(fakes->consent->form_loads, c.loads);
        EXPECT_TRUE(fakes->consent->forms_shown.empty());
        EXPECT_EQ(script->_consentForm != nullptr, c.available);
    }
}

TEST_F(AdsConsent, WhileRequiredTheFormComesBackUntilConsentIsObtained) {
    start_script();
    ASSERT_EQ(fakes->consent->forms_shown.size(), 1u);
    // Everything happens inside this call: the dismissal triggers load 2, the status is still
    // required, and so the form is shown a second time.
    fakes->consent->dismiss(ho::ConsentStatus::required);
    EXPECT_EQ(fakes->consent->form_loads, 2);
    EXPECT_EQ(fakes->consent->forms_shown.size(), 2u) << "still required: shown again";
    fakes->consent->dismiss(ho::ConsentStatus::obtained);
    EXPECT_EQ(fakes->consent->form_loads, 3) << "a dismissed form always leads to a new load";
    EXPECT_EQ(fakes->consent->forms_shown.size(), 2u) << "obtained: the loop ends";
}

TEST_F(AdsConsent, EachErrorIsLoggedAtErrorLevelAndEndsTheFlow) {
    struct Case {
        const char* step;
        std::function<void(test::FakeConsent&)> fail;
        // A failed update stops before any load, giving 0, while a failed load has already been
        // counted as an attempt, giving 1.
        int loads;
    };
    const Case cases[] = {
        {"update", [](test::FakeConsent& c) { c.update_error = ho::FormError{1, "unreachable"}; }, 0},
        {"load", [](test::FakeConsent& c) { c.load_error = ho::FormError{2, "no form"}; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        *fakes->consent = test::FakeConsent{};
        // The fake is reset by assignment, so the object owned by the services stays the same and
        // the pointer in fakes remains valid. The error is planted before the script starts
        // because the answers come at once.
        c.fail(*fakes->consent);
        log.clear();
        start_script();
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_EQ(fakes->consent->form_loads, c.loads);
        EXPECT_TRUE(fakes->consent->forms_shown.empty());
    }

    *fakes->consent = test::FakeConsent{};
    log.clear();
    start_script();
    // The stored callback is called directly, not through dismiss, because dismiss reports no
    // error. The status is still required here, so only the error keeps the form from being loaded
    // again.
    fakes->consent->forms_shown.back()(ho::FormError{3, "already showing"});
    EXPECT_EQ(log.errors(), 1u);
    EXPECT_EQ(fakes->consent->form_loads, 1) << "a show error is not retried";
}

TEST_F(AdsConsent, LoadConsentSceneReplacesTheScenesWithTheConsentScene) {
    std::string loaded;
    // The builder only records the requested name, so no real consent scene has to be built.
    world.set_scene_builder([&](ho::World&, ho::Scene&, const ho::SceneRequest& r) {
        loaded = r.name;
        return true;
    });
    auto* controller = make_controller();
    controller->LoadConsentScene();
    frame();
    EXPECT_EQ(loaded, "consent");
}

class AdsPoint : public AdsTest {
protected:
    // The object is switched off before the component is added, so both flags are set before the
    // first activation reads them. The caller switches it on.
    game::Adsshow* ad_point(bool secondary_first, bool rect_banner) {
        ho::Object* o = world.create_object("Ad Point");
        o->set_active(false);
        auto* point = o->add_component<game::Adsshow>();
        point->Secondarypiror = secondary_first;
        point->RecBanner = rect_banner;
        return point;
    }
};

TEST_F(AdsPoint, EachActivationAsksForOneInterstitialInItsOrder) {
    struct Case {
        bool secondary_first;
        int primary_shows, secondary_shows;
    };
    // With the primary first, visit one uses up its interstitial and visit two falls through to
    // the secondary, giving 1 and 1. With the secondary first, both visits go there, giving 0 and
    // 2.
    for (const Case& c : {Case{false, 1, 1}, Case{true, 0, 2}}) {
        SCOPED_TRACE(c.secondary_first ? "secondary first" : "primary first");
        auto* controller = started_controller();
        // The fake outlives each pass: without this the second pass would count the first one's
        // show as well and find 3 instead of 2.
        fakes->secondary->calls.clear();
        auto* point = ad_point(c.secondary_first, false);
        for (int visit = 0; visit < 2; ++visit) {
            point->object().set_active(true);
            seconds(2.2);
            point->object().set_active(false);
        }
        // The last interstitial made belongs to this pass's controller, as each pass starts its
        // own.
        EXPECT_EQ(fakes->primary->interstitials.back()->shows, c.primary_shows);
        EXPECT_EQ(std::count(fakes->secondary->calls.begin(), fakes->secondary->calls.end(), "show Interstitial_Android"),
                  c.secondary_shows);
        world.destroy(&controller->object());
        world.destroy(&point->object());
        frame();
    }
}

TEST_F(AdsPoint, SwitchedOffBeforeItsFrameIsOverItAsksForNothing) {
    started_controller();
    auto* point = ad_point(false, false);
    // No frame runs between on and off, so the request that waits for the end of the frame is
    // dropped. The 2.2 seconds then give a late one time to appear.
    point->object().set_active(true);
    point->object().set_active(false);
    seconds(2.2);
    EXPECT_EQ(overlays_named("Loading"), 0);
    EXPECT_EQ(fakes->primary->interstitials.back()->shows, 0);
}

TEST_F(AdsPoint, SwitchedOffItHidesTheRectangleBannerWhenThereIsOne) {
    auto* point = ad_point(false, true);
    auto* controller = make_controller();
    point->object().set_active(true);
    point->object().set_active(false);  // no rectangle banner yet: nothing to hide
    // A new fake banner counts as visible from the start, so the later false can only come from
    // switching the point off.
    controller->RequestBannerAdRectangle();
    auto rectangle = fakes->primary->banners.back();
    ASSERT_TRUE(rectangle->visible());
    point->object().set_active(true);
    point->object().set_active(false);
    EXPECT_FALSE(rectangle->visible());
}

}  // namespace
