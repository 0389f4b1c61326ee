/*
 * Builds the full-screen advert, the banners and the consent form as UI trees, all under one
 * persistent root object that is made on first need. Each presenter first checks that it may show,
 * gets a canvas with its sort order, fills it, and binds its buttons by component and operation
 * name. Afterwards only references and a record of the look are kept; the queries and the press
 * methods go through the live component, so a player's press and a test's press end in the same
 * code.
 */
#include "platform/ads/advert_screen.h"

#include "platform/ads/advert.h"
#include "platform/ads/consent_dialog.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/canvas_fit.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace ho {
namespace {

// All layout below is in these reference pixels, not in pixels of the window.
constexpr float screen_width = CanvasFit::reference_width;
constexpr float screen_height = CanvasFit::reference_height;

const vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
const vec4 panel_colour{0.13f, 0.11f, 0.09f, 1.0f};
const vec4 dim{0.03f, 0.03f, 0.03f, 0.92f};
const vec4 action_green{0.30f, 0.62f, 0.25f, 1.0f};
const vec4 quiet_grey{0.36f, 0.36f, 0.38f, 1.0f};
const vec4 chip{0.0f, 0.0f, 0.0f, 0.55f};
const vec4 banner_green{0.20f, 0.36f, 0.16f, 1.0f};
const vec4 cream{0.98f, 0.93f, 0.80f, 1.0f};

// Says what kind of advert this is: the creative is a test one, from which network, and whether it
// was chosen with the player's data (only once consent allows it).
std::string caption(const char* kind, AdNetwork network, bool personalised) {
    return std::string(kind) + " - " + to_string(network) + " network - " +
           (personalised ? "personalised" : "non-personalised");
}

// `target` is the object that carries the component `class_name`, usually the canvas root and not
// the button itself. `label_out`, when given, receives the text so that its owner can rewrite it
// later.
Button* add_button(Object& parent, const std::string& name, const Rect& r, const vec4& colour, Object& target,
                   const std::string& class_name, const std::string& operation, const std::string& label,
                   Text** label_out = nullptr) {
    Object* o = ad_shape(parent, name, r, colour, 12.0f);
    // `ad_shape` makes shapes that ignore touches, so a button has to turn them on again.
    o->get_component<Image>()->raycast_target = true;
    auto* button = o->add_component<Button>();
    button->on_click.push_back({Ref<Object>(&target), class_name, operation, {}});
    Text* text = ad_text(*o, "Label", {0.0f, 0.0f, r.width, r.height}, label, 24.0f, white);
    if (label_out) *label_out = text;
    return button;
}

// The dark layer under a modal: it takes every touch, so nothing of the game beneath is pressed.
void modal_backdrop(Object& root, const vec4& colour) {
    auto* image = root.add_component<Image>();
    image->color = colour;
    image->raycast_target = true;
}

}  // namespace

// Null when no scene is active; callers then show nothing. If the root has been destroyed, the
// reference reads as empty and the next call makes a new one.
Object* AdvertScreen::layer() {
    if (Object* existing = layer_.get()) return existing;
    if (!world_.active_scene()) {
        log_error("adverts: no scene is loaded, so there is nowhere to show an advert");
        return nullptr;
    }
    Object* o = world_.create_object("Adverts");
    // Without this a scene load could take a showing advert away without `Advert::close`, and
    // whoever waits for its `on_close` would never hear of it.
    world_.mark_persistent(*o);
    layer_.reset(o);
    return o;
}

// Passes on the null from `layer`, so each caller must check it before recording anything as
// shown.
Object* AdvertScreen::new_canvas(const std::string& name, int sort_order) {
    Object* parent = layer();
    if (!parent) return nullptr;
    Object* o = parent->create_child(name);
    o->add_component<Canvas>()->sort_order = sort_order;
    return o;
}

// ---- full-screen adverts ----------------------------------------------------------------------

bool AdvertScreen::busy() const {
    // A closed advert's object lives on until the end of the frame, so the reference alone is not
    // enough. Testing `closed()` too lets an `on_close` callback present the next advert at once.
    const Advert* a = advert_.get();
    return a && !a->closed();
}

void AdvertScreen::close_button(Object& root, Advert& advert) {
    Text* label = nullptr;
    // Ends at 1256 of 1280, leaving the same margin of 24 at the right as at the top.
    const Rect r{screen_width - 330.0f, 24.0f, 306.0f, 60.0f};
    add_button(root, "Close", r, quiet_grey, root, "Advert", "close", "", &label);
    advert.close_label.reset(label);
    advert.refresh_label();
}

// On false the request's callbacks are dropped without being called, so the caller has to deal
// with the refusal itself.
bool AdvertScreen::present(FullScreenRequest request) {
    if (busy()) return false;
    Object* root = new_canvas(std::string(to_string(request.format)) + " advert", advert_sort_order);
    if (!root) return false;
    modal_backdrop(*root, dim);

    // `rewarded` alone decides the picture, the wording and the countdown. `format` only names the
    // canvas and is reported by `showing`.
    const bool pays = request.rewarded;
    const AdCreative creative = pays ? AdCreative::fur : AdCreative::level;
    const vec2 panel_size{1040.0f, 600.0f};
    const vec2 art_size{panel_size.x, 470.0f};
    // Starts at x 120 and y 84, exactly where the close button ends (24 + 60), and runs down to
    // 684 of 720.
    Object* panel = ad_shape(*root, "Panel", {(screen_width - panel_size.x) * 0.5f, 84.0f, panel_size.x, panel_size.y},
                             panel_colour, 18.0f);
    // Takes the upper 470 of the panel's 600 pixels; the title, the line and the call to action
    // share the remaining 130.
    Object* art = ad_shape(*panel, "Art", {0.0f, 0.0f, art_size.x, art_size.y}, panel_colour);
    build_creative(*art, creative, art_size);
    ad_shape(*panel, "Caption chip", {16.0f, 16.0f, 600.0f, 36.0f}, chip, 10.0f);
    ad_text(*panel, "Caption", {16.0f, 16.0f, 600.0f, 36.0f},
            caption("Test advert", request.network, request.personalised), 20.0f, white);
    const char* title = pays ? "New coats in the oak's shop" : "Hollow Oak: ten levels of woodland";
    const char* line = pays ? "Watch to the end for 50 coins towards the red fur"
                            : "Find food, drink at the river, keep your partner safe";
    ad_text(*panel, "Title", {30.0f, 480.0f, 700.0f, 60.0f}, title, 38.0f, cream)->align = TextAlign::left;
    ad_text(*panel, "Line", {30.0f, 535.0f, 700.0f, 44.0f}, line, 22.0f, cream)->align = TextAlign::left;

    // The component sits on the canvas root because closing hides and destroys its own object; on
    // a child it would leave the backdrop behind, still taking touches.
    auto* advert = root->add_component<Advert>();
    advert->pays_reward = pays;
    // A countdown sent with an advert that does not pay is ignored. A rewarded one with a
    // countdown of 0 counts as earned from the start.
    advert->seconds_left = pays ? request.countdown : 0.0f;
    advert->on_close = std::move(request.closed);
    advert->on_click = std::move(request.clicked);
    add_button(*panel, "Call to action", {770.0f, 498.0f, 240.0f, 74.0f}, action_green, *root, "Advert", "click",
               pays ? "See the furs" : "Play now");
    // Has to follow the assignments above: the close label is worded from `pays_reward` and
    // `seconds_left`.
    close_button(*root, *advert);

    advert_.reset(advert);
    // Keeps what does not change while the advert is up; `showing` replaces the seconds with the
    // live count.
    shown_ = {request.format, request.network, request.personalised, pays, advert->seconds_left};
    return true;
}

std::optional<ShownAdvert> AdvertScreen::showing() const {
    const Advert* a = advert_.get();
    if (!a || a->closed()) return std::nullopt;
    ShownAdvert shown = shown_;
    shown.seconds_left = a->seconds_left;
    return shown;
}

// Runs the close callback before it returns, so another advert may already be up when the caller
// gets true.
bool AdvertScreen::press_close() {
    Advert* a = advert_.get();
    if (!a || a->closed()) return false;
    a->close();
    return true;
}

// ---- banners ----------------------------------------------------------------------------------

int AdvertScreen::add_banner_slot() {
    // Numbers are not reused, so one kept after its slot was removed finds nothing instead of
    // another view's banner. The slot has no UI until `show_banner`.
    const int slot = next_slot_++;
    banners_[slot] = {};
    return slot;
}

// A 320 by 50 banner at the bottom becomes 480 by 75 pixels at (400, 645). A smart banner's width
// of 0 is not used; it gets the full 1280.
Rect AdvertScreen::banner_rect(AdSize size, AdPosition position) {
    const float w = size.full_width ? screen_width : size.width * pixels_per_point;
    const float h = size.height * pixels_per_point;
    // Starts centred on both axes, so each case below sets only the axis it moves.
    float x = (screen_width - w) * 0.5f, y = (screen_height - h) * 0.5f;
    switch (position) {
        case AdPosition::top: y = 0.0f; break;
        case AdPosition::bottom: y = screen_height - h; break;
        case AdPosition::center: break;
        case AdPosition::top_left: x = 0.0f, y = 0.0f; break;
        case AdPosition::top_right: x = screen_width - w, y = 0.0f; break;
        case AdPosition::bottom_left: x = 0.0f, y = screen_height - h; break;
        case AdPosition::bottom_right: x = screen_width - w, y = screen_height - h; break;
    }
    return {x, y, w, h};
}

void AdvertScreen::build_banner(Object& frame, const BannerLook& look, vec2 size) {
    // Tells the tall format from the strips: 50 points make 75 pixels, 250 points make 375.
    const bool rectangle = size.y > 120.0f;
    if (rectangle) {
        const vec2 art{size.x, size.y * 0.74f};
        Object* picture = ad_shape(frame, "Art", {0.0f, 0.0f, art.x, art.y}, banner_green);
        build_creative(*picture, AdCreative::level, art);
        ad_text(frame, "Title", {12.0f, art.y + 4.0f, size.x - 24.0f, size.y * 0.14f}, "Hollow Oak: the woodland waits",
                26.0f, cream);
        ad_text(frame, "Caption", {12.0f, size.y * 0.88f, size.x - 24.0f, size.y * 0.1f},
                caption("Test banner", look.network, look.personalised), 16.0f, white);
        return;
    }
    // In a strip everything follows the height: the acorn fills the first square and the text
    // starts after it. At 480 by 75 the text runs from 75 to 465.
    const float h = size.y;
    ad_shape(frame, "Acorn", {h * 0.22f, h * 0.3f, h * 0.5f, h * 0.55f}, {0.55f, 0.35f, 0.16f, 1.0f}, h * 0.25f);
    ad_shape(frame, "Cap", {h * 0.17f, h * 0.18f, h * 0.6f, h * 0.22f}, {0.36f, 0.24f, 0.12f, 1.0f}, h * 0.1f);
    ad_text(frame, "Title", {h, h * 0.06f, size.x - h * 1.2f, h * 0.55f}, "Hollow Oak: ten levels, five furs", h * 0.38f,
            cream)->align = TextAlign::left;
    ad_text(frame, "Caption", {h, h * 0.58f, size.x - h * 1.2f, h * 0.36f},
            caption("Test banner", look.network, look.personalised), h * 0.24f, white)->align = TextAlign::left;
}

// Builds the banner only when there is none yet or its look has changed; otherwise it just makes
// the hidden one visible again. An unknown slot is ignored.
void AdvertScreen::show_banner(int slot, const BannerLook& look) {
    auto it = banners_.find(slot);
    if (it == banners_.end()) return;
    BannerSlot& s = it->second;
    const bool same_look = s.object && s.look.network == look.network && s.look.size == look.size &&
                           s.look.position == look.position && s.look.personalised == look.personalised;
    if (!same_look) {
        if (Object* old = s.object.get()) world_.destroy(old);
        // Cleared before the new canvas is requested. If that fails, the slot is left without an
        // object, `banners` skips it, and the next call with any look tries again.
        s.object = nullptr;
        Object* root = new_canvas(std::string("Banner ") + std::to_string(slot), banner_sort_order);
        if (!root) return;
        const Rect r = banner_rect(look.size, look.position);
        Object* frame = ad_shape(*root, "Frame", r, banner_green, 6.0f);
        frame->get_component<Image>()->raycast_target = true;  // a banner takes the touches on it, as on a phone
        build_banner(*frame, look, {r.width, r.height});
        s.object.reset(root);
        s.look = look;
    }
    s.shown = true;
    if (Object* o = s.object.get()) o->set_active(true);
}

// Keeps the object and its look, so showing the same banner again needs no rebuild.
void AdvertScreen::hide_banner(int slot) {
    auto it = banners_.find(slot);
    if (it == banners_.end()) return;
    it->second.shown = false;
    if (Object* o = it->second.object.get()) o->set_active(false);
}

void AdvertScreen::remove_banner_slot(int slot) {
    auto it = banners_.find(slot);
    if (it == banners_.end()) return;
    if (Object* o = it->second.object.get()) world_.destroy(o);
    banners_.erase(it);
}

// Listed in slot order. The rectangle is worked out again from the look, by the same function that
// placed the banner.
std::vector<ShownBanner> AdvertScreen::banners() const {
    std::vector<ShownBanner> out;
    for (const auto& [slot, s] : banners_) {
        // A slot can be marked as shown and still have no object, when its rebuild found no scene.
        if (!s.shown || !s.object) continue;
        const Rect r = banner_rect(s.look.size, s.look.position);
        out.push_back({s.look.network, s.look.size, r.x, r.y, r.width, r.height, s.look.personalised});
    }
    return out;
}

// ---- the consent form -------------------------------------------------------------------------

bool AdvertScreen::present_consent(std::function<void(ConsentChoice)> answered) {
    // While a form waits for its answer, a second request is refused and its callback is never
    // called.
    if (consent_showing()) return false;
    Object* root = new_canvas("Consent form", consent_sort_order);
    if (!root) return false;
    modal_backdrop(*root, {0.0f, 0.0f, 0.0f, 0.55f});
    const vec2 size{780.0f, 420.0f};
    Object* panel = ad_shape(*root, "Panel", {(screen_width - size.x) * 0.5f, (screen_height - size.y) * 0.5f, size.x, size.y},
                             {0.97f, 0.95f, 0.90f, 1.0f}, 20.0f);
    const vec4 ink{0.12f, 0.10f, 0.08f, 1.0f};
    ad_text(*panel, "Title", {40.0f, 26.0f, size.x - 80.0f, 56.0f}, "Your privacy", 40.0f, ink);
    // Summary and details fill the same rectangle, so only one of them may be active at a time;
    // the form opens on the summary.
    Object* summary = &ad_text(*panel, "Summary", {48.0f, 100.0f, size.x - 96.0f, 180.0f},
                              "Hollow Oak is free because of adverts. With your consent our advert partners may use "
                              "data about this device to choose adverts for you. Without it you still see adverts, "
                              "only ones not chosen for you.",
                              24.0f, ink)->object();
    summary->get_component<Text>()->vertical_align = TextVerticalAlign::top;
    Object* details = &ad_text(*panel, "Details", {48.0f, 100.0f, size.x - 96.0f, 180.0f},
                              "Accept: adverts may be personalised with data about this device.\n"
                              "Reject: only non-personalised adverts are shown.\n"
                              "Either way the game stays the same, and you can change your choice from the "
                              "settings screen's privacy button.",
                              22.0f, ink)->object();
    details->get_component<Text>()->vertical_align = TextVerticalAlign::top;
    details->get_component<Text>()->align = TextAlign::left;
    details->set_active(false);

    // The dialog gets references to both texts and the callback before the form is recorded as
    // showing.
    auto* dialog = root->add_component<ConsentDialog>();
    dialog->summary.reset(summary);
    dialog->details.reset(details);
    dialog->on_answer = std::move(answered);
    // Three buttons of 220 with gaps of 20 fill the width between margins of 40: 40, 280 and 520,
    // ending at 740 of 780.
    const float y = size.y - 104.0f;
    // The bindings use the component name `ConsentForm`, which differs from the C++ class name;
    // changing it here alone would break the buttons.
    add_button(*panel, "Accept", {40.0f, y, 220.0f, 70.0f}, action_green, *root, "ConsentForm", "accept", "Accept");
    add_button(*panel, "Reject", {280.0f, y, 220.0f, 70.0f}, quiet_grey, *root, "ConsentForm", "reject", "Reject");
    add_button(*panel, "Options", {520.0f, y, 220.0f, 70.0f}, {0.55f, 0.45f, 0.32f, 1.0f}, *root, "ConsentForm", "options",
               "Options");
    consent_.reset(dialog);
    return true;
}

// As with adverts, an answered form no longer counts, even if its object still exists.
bool AdvertScreen::consent_showing() const {
    const ConsentDialog* d = consent_.get();
    return d && !d->answered();
}

// True means that a button was pressed, not that the player has decided: `none` presses Options
// and returns true as well.
bool AdvertScreen::press_consent(ConsentChoice choice) {
    ConsentDialog* d = consent_.get();
    if (!d || d->answered()) return false;
    if (choice == ConsentChoice::accepted) d->accept();
    if (choice == ConsentChoice::rejected) d->reject();
    if (choice == ConsentChoice::none) d->options();
    return true;
}

}  // namespace ho
