// The local consent service as the consent script meets it: where consent is required, the form as
// a modal dialog whose buttons answer it, and the answer kept in the service's own file across runs.

#include "ads_test_support.h"

#include "platform/ads/consent_store.h"

#include <fstream>
#include <functional>

#include <sys/stat.h>

using namespace ho;
using namespace ads_test;

namespace {

// Runs the consent service through its whole path: an update decides whether consent is needed, a
// loaded form is shown, a press on one of its buttons answers it, and the dismissal reaches the
// caller on a later frame. The service replies through callbacks while the world is stepped, so
// the helpers call it, step frames and then return what the callback left. The order matters,
// since a form is refused before an update has run. Later tests point the service at a file, to
// check that an answer outlives its world and that an unreadable file leads to a fresh question.
class AdsConsent : public AdsWorld {
protected:
    // The update as the consent script asks for it; returns the error, if any.
    std::optional<FormError> update(const ConsentRequestParameters& parameters = {}) {
        // The callback writes to these locals by reference, so the answer has to come within the
        // 30 frames (half a second) stepped below, while they still exist.
        std::optional<FormError> got;
        bool answered = false;
        services->consent().request_consent_info_update(parameters, [&](std::optional<FormError> e) {
            answered = true;
            got = e;
        });
        frames(30);
        EXPECT_TRUE(answered);
        return got;
    }
    // Returns null when the form is refused; the reason goes to error if the caller passed one.
    // Like update, it counts on the callback arriving within its 30 frames.
    std::shared_ptr<ConsentForm> load_form(std::optional<FormError>* error = nullptr) {
        std::shared_ptr<ConsentForm> form;
        services->consent().load_form([&](std::shared_ptr<ConsentForm> f, std::optional<FormError> e) {
            form = f;
            if (error) *error = e;
        });
        frames(30);
        return form;
    }
    // The file read as start-up reads it: not a good answer, so one error line and the player asked again.
    void expect_refused_and_asked_again(const std::filesystem::path& file) {
        // Cleared first so that the single error counted below belongs to this read alone. The
        // count is taken before any frame is stepped, so the file has to be read inside
        // set_consent_file.
        log.clear();
        services->set_consent_file(file);
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains("consent file"));
        // With a usable answer in the file, an update would leave the status at obtained; required
        // shows that nothing was taken from it.
        update();
        EXPECT_EQ(services->consent().status(), ConsentStatus::required);
    }
    // Loads and shows a form; the returned flag turns true once it is dismissed without error.
    std::shared_ptr<bool> show_form() {
        // Shared with the callback, because the dismissal comes after this helper has returned.
        // The form's own handle is dropped on return too, and the dialog stays up without it.
        auto dismissed = std::make_shared<bool>(false);
        auto form = load_form();
        EXPECT_TRUE(form);
        if (form) form->show([dismissed](std::optional<FormError> e) { *dismissed = !e; });
        frames(1);
        return dismissed;
    }
};

// The debug geography counts only when the device_id in the settings is among the identifiers the
// request lists. The third case lists one but sets no device_id, so "other" stands and no consent
// is required; the fourth sets the same identifier and gets the EEA's answer.
TEST_F(AdsConsent, TheGeographyDecidesWhetherConsentIsRequired) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        ConsentRequestParameters parameters;
        ConsentStatus status;
        bool form;
    };
    ConsentRequestParameters debug_eea;
    debug_eea.debug_settings = {DebugGeography::eea, {"0123456789ABCDEF0123456789ABCDEF"}};
    const Case cases[] = {
        {"default eea", nlohmann::json::object(), {}, ConsentStatus::required, true},
        {"other", {{"consent", {{"geography", "other"}}}}, {}, ConsentStatus::not_required, false},
        {"debug eea on another device", {{"consent", {{"geography", "other"}}}}, debug_eea, ConsentStatus::not_required, false},
        {"debug eea on this test device",
         {{"consent", {{"geography", "other"}, {"device_id", "0123456789ABCDEF0123456789ABCDEF"}}}},
         debug_eea,
         ConsentStatus::required,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.settings);
        // All cases share one world, so the outcome of the case before has to be wiped, or the
        // status would not start at unknown.
        services->consent().reset();
        EXPECT_EQ(services->consent().status(), ConsentStatus::unknown);
        EXPECT_FALSE(update(c.parameters));
        EXPECT_EQ(services->consent().status(), c.status);
        EXPECT_EQ(services->consent().is_consent_form_available(), c.form);
        // Without an answer from the player, personalised adverts are allowed only where no
        // consent is required; required and unanswered counts as no.
        EXPECT_EQ(services->consent().personalised_ads_allowed(), c.status == ConsentStatus::not_required);
    }
}

TEST_F(AdsConsent, TheFormIsAModalDialogWhoseButtonsAnswerIt) {
    struct Case {
        const char* button;
        ConsentChoice choice;
        bool personalised;
    };
    for (const Case& c : {Case{"accept", ConsentChoice::accepted, true}, Case{"reject", ConsentChoice::rejected, false}}) {
        SCOPED_TRACE(c.button);
        // The first pass ends with an answer obtained; without the reset the second would not
        // start from an unanswered state.
        services->consent().reset();
        update();
        auto dismissed = show_form();
        ASSERT_TRUE(services->consent_form_showing());
        // Pressing options must neither answer nor close the form: the accept or reject press that
        // follows still has to find its button.
        ASSERT_TRUE(press("ConsentForm", "options"));
        ASSERT_TRUE(press("ConsentForm", c.button));
        EXPECT_FALSE(services->consent_form_showing());
        EXPECT_FALSE(*dismissed) << "the dismissal arrives at the next frame";
        frames(1);
        EXPECT_TRUE(*dismissed);
        EXPECT_EQ(services->consent().status(), ConsentStatus::obtained);
        EXPECT_EQ(services->consent().choice(), c.choice);
        EXPECT_EQ(services->consent().personalised_ads_allowed(), c.personalised);
        EXPECT_FALSE(press("ConsentForm", "accept")) << "the form's buttons went with it";
    }
}

TEST_F(AdsConsent, FormsThatCannotBeLoadedOrShownSayWhy) {
    std::optional<FormError> error;
    EXPECT_FALSE(load_form(&error));
    EXPECT_TRUE(error) << "no update yet";

    settings({{"consent", {{"geography", "other"}}}});
    update();
    EXPECT_FALSE(load_form(&error));
    EXPECT_TRUE(error) << "no form where consent is not required";

    settings(nlohmann::json::object());
    update();
    // From here on a form can be loaded, and the test moves from refused loads to refused shows.
    auto form = load_form();
    ASSERT_TRUE(form);
    std::vector<bool> errors;
    auto note = [&](std::optional<FormError> e) { errors.push_back(e.has_value()); };
    form->show(note);
    // This load steps 30 frames with the first form still on screen, so loading has to work
    // meanwhile; only the show is refused. The second form is a temporary that is gone after this
    // line, yet its error still arrives.
    load_form()->show(note);
    press("ConsentForm", "reject");
    form->show(note);
    // One frame delivers all that is outstanding, in the order it came about: the second form's
    // refusal, the first form's dismissal by the press, then the refusal to show the first form
    // again.
    frames(1);
    EXPECT_EQ(errors, (std::vector<bool>{true, false, true})) << "already showing; answered; shown before";
}

TEST_F(AdsConsent, OfflineTheUpdateFails) {
    offline();
    auto error = update();
    // Being offline is reported through the callback like any other result, so the caller is not
    // left waiting for an answer.
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("internet"), std::string::npos);
    EXPECT_FALSE(services->consent().is_consent_form_available());
}

TEST_F(AdsConsent, TheAnswerSurvivesARestartInItsOwnFile) {
    // No store is written at this path; it only supplies the stem for the consent file's name, by
    // which the destructor also finds that file and removes it.
    TempFile prefs("restart.db");
    const auto file = AdServices::consent_file_beside(prefs.path());
    EXPECT_EQ(file.filename().string(), prefs.path().stem().string() + ".consent.json");
    // Set before the question is asked, so that the service has a place to keep the answer given
    // below.
    services->set_consent_file(file);
    update();
    show_form();
    press("ConsentForm", "accept");
    frames(1);
    world.quit();

    // A second world shares nothing with the first but the file, so what it knows about consent
    // must have been read from there.
    World next_run;
    next_run.create_empty_scene("next run");
    AdServices& again = ad_services(next_run);
    again.set_consent_file(file);
    EXPECT_EQ(again.consent().status(), ConsentStatus::obtained) << "known before any update";
    // The update must not turn the kept answer back into required. The null callback shows that a
    // caller need not listen.
    again.consent().request_consent_info_update({}, nullptr);
    next_run.run_frames(30, frame);
    EXPECT_EQ(again.consent().status(), ConsentStatus::obtained);
    EXPECT_EQ(again.consent().choice(), ConsentChoice::accepted);
    EXPECT_TRUE(again.consent().is_consent_form_available()) << "the privacy choices can still be changed";
    next_run.quit();
}

TEST_F(AdsConsent, ADamagedConsentFileGivesOneErrorLineAndAFreshAsk) {
    // In turn: JSON cut off in the middle, valid JSON that is no object, an object with an unknown
    // status, and an empty file.
    const char* damages[] = {"{\"status\": \"obtai", "[1, 2]", "{\"status\": \"maybe\", \"choice\": \"accepted\"}", ""};
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        TempFile file("damaged.consent.json");
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the service reads it.
        std::ofstream(file.path()) << damage;
        expect_refused_and_asked_again(file.path());
        EXPECT_FALSE(std::filesystem::exists(file.path())) << "set aside";
        show_form();
        press("ConsentForm", "reject");
        frames(1);
        // A separate store reads the path again, which shows that the new answer went to the
        // original name after the damaged file had left it.
        EXPECT_EQ(ConsentStore(file.path()).read(), (StoredConsent{ConsentStatus::obtained, ConsentChoice::rejected}));
        // Still the one error from the read: asking again and saving the new answer added none.
        EXPECT_EQ(log.errors(), 1u);
    }
}

// Start-up reads the answer before the first frame: a pipe there must not wait for a writer, and a
// device must not be read without end.
TEST_F(AdsConsent, AFolderAPipeOrADeviceAsTheConsentFileIsOneLineAndAFreshAsk) {
    struct Thing {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Thing things[] = {
        {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }},
        {"a pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a 3 GB sparse file", [](const auto& p) {
             std::ofstream(p, std::ios::binary) << "{";
             // Growing the file leaves a hole, so its 3,221,225,472 bytes take up next to no disk
             // space. The cast comes before the shift because 3 << 30 does not fit an int.
             std::filesystem::resize_file(p, std::uintmax_t{3} << 30);
         }},
    };
    for (const Thing& t : things) {
        SCOPED_TRACE(t.what);
        // Made anew in each pass, so the name is free before make uses it. On the way out the link
        // itself is removed, not the device it points to.
        TempFile file("odd.consent.json");
        t.make(file.path());
        expect_refused_and_asked_again(file.path());
    }
}

}  // namespace
