#pragma once
// How the game's components reach each other, and the members one subsystem uses of another's
// components. Each owner derives from its declaration here, so a caller is written against these
// members before (and without) the owner's full behaviour; test stand-ins derive from them too.
//
// The ways of reaching a component:
//   authored reference      a Ref field set by the scene file
//   by tag                  find_tagged(): the first active object carrying the tag, at the moment
//   by class                find_one<T>(): the first component of the class, at the moment, not kept
//   on the same object      same_object<T>()
//   on a hit's object       on_object<T>(collider's object)
//   the single instance     AdsController::Instance(world) (with the ad controller)
// A `require_` lookup that finds nothing logs one error line naming the caller and what was
// missing, once per scene however often it is tried; the caller then abandons the rest of its call.

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"

#include <string>
#include <string_view>
#include <typeinfo>

namespace game {

// A C++ type's name as written, without its namespaces: "Player" for game::wiring::Player.
std::string readable_type_name(const std::type_info& type);

// The class name a component is registered under, for error lines; for a class that is not
// registered itself (the members in `wiring` below), its name as written.
template <typename T>
std::string class_name_of() {
    const ho::ClassInfo* info = ho::Registry::global().find(typeid(T));
    return info ? info->name : readable_type_name(typeid(T));
}

// Logs `text` as an error unless the same line was logged since the newest scene was made: a lookup
// that fails every frame (the director's player, once the squirrel has died) gives one line, not
// sixty a second.
void log_missing(std::string text);

inline ho::Object* find_tagged(ho::World& world, std::string_view tag) { return world.find_with_tag(tag); }

template <typename T>
T* find_one(ho::World& world) {
    return world.find_object_of_type<T>();
}

template <typename T>
T* require_one(ho::World& world, std::string_view caller) {
    T* found = world.find_object_of_type<T>();
    if (!found) log_missing(fmt::format("{}: no active {} in the scene", caller, class_name_of<T>()));
    return found;
}

template <typename T>
T* on_object(ho::Object* object) {
    return object ? object->get_component<T>() : nullptr;
}

template <typename T>
T* require_on_object(ho::Object* object, std::string_view caller) {
    if (!object) {
        log_missing(fmt::format("{}: no object to find a {} on", caller, class_name_of<T>()));
        return nullptr;
    }
    T* found = object->get_component<T>();
    if (!found) log_missing(fmt::format("{}: '{}' has no {}", caller, object->path(), class_name_of<T>()));
    return found;
}

// An authored reference that must be set; logs when it is not.
template <typename T>
T* require_ref(const ho::Ref<T>& ref, std::string_view caller, std::string_view field) {
    T* target = ref.get();
    if (!target) log_missing(fmt::format("{}: '{}' is not set", caller, field));
    return target;
}

namespace wiring {

// The player squirrel (vitals and actions).
class Player : public ho::Component {
public:
    // Lowers the stored "health" by `damage`.
    virtual void power(float damage) = 0;
    // This frame's health, at most 100.
    float health = 50.0f;
    // Its fill amount, 0 to 1, is the water level.
    ho::Ref<ho::Image> waterbar;
    // Pick-up mode, and the pick-up button.
    bool Pickup = false;
    ho::Ref<ho::Object> Pickupbtn;
};

// The surface-following body.
class Spider : public ho::Component {
public:
    // False suspends sticking to surfaces; the locomotion sets it again every frame.
    bool groundCheckOn = true;
};

// The follow camera, as the locomotion's controller uses it.
class SmoothCamera : public ho::Component {
public:
    virtual ho::vec3 getCamTargetPosition() const = 0;
    virtual ho::quat getCamTargetRotation() const = 0;
    virtual void setTargetPosition(const ho::vec3& position) = 0;
    virtual void setTargetRotation(const ho::quat& rotation) = 0;
};

class Enemy : public ho::Component {
public:
    // Lowers the enemy's health; its bar shows health / maximum.
    virtual void power(float damage) = 0;
    // The enemy's remaining life; below 0.1 it dies.
    ho::Ref<ho::Image> healthbar;
};

class Partner : public ho::Component {
public:
    virtual void Power(float damage) = 0;
    // True while the partner follows the player.
    bool IsWith_Player = false;
    float Health = 100.0f;
    // Below 0.05 the partner dies.
    ho::Ref<ho::Image> Phealthbar;
};

class DamageManager : public ho::Component {
public:
    // Puts the dead body of slot `suffix` in the creature's place and deactivates its object.
    virtual void Dead(int suffix) = 0;
};

// The level screen.
class Play_Screen : public ho::Component {
public:
    // Shows panel `numValue`: 3 level failed, 4 cut-scene, 6 level start.
    virtual void Onclick_Playscreen(int numValue) = 0;
    // Shows the level-cleared panel `time` seconds later.
    virtual void clear_screen(float time) = 0;
    // The panel shown.
    int Number = 0;
};

// The level director.
class level1 : public ho::Component {
public:
    // Objective counters of the current level, only ever raised by 1.
    int level_counter = 0;
    int level_counter_lvl3 = 0;
    int level_counter_lvl9 = 0;
};

// The persistent ad controller, reached through its single instance.
class AdsController : public ho::Component {
public:
    // The controller created in the menu scene; it outlives every scene load. Before any controller
    // has claimed it, the first one in the loaded scenes is taken and made persistent. Null when
    // there is none: the caller's request is dropped.
    static AdsController* Instance(ho::World& world) {
        if (!_instance)
            if (AdsController* found = world.find_object_of_type<AdsController>()) {
                _instance.reset(found);
                world.mark_persistent(found->object());
            }
        return _instance.get();
    }
    static inline ho::Ref<AdsController> _instance;

    virtual void HideBannerAdRec() = 0;
    // If the device is online: the loading overlay, then after `delay_in_ADs` an interstitial.
    virtual void ShowInterstitialAd() = 0;
    virtual void ShowInterstitialAd_SecondaryPriority() = 0;
    // A rewarded video, or a notice; a granted reward pays 50 coins.
    virtual void ShowRewardedAd() = 0;
    virtual void GivenRewardSecondary() = 0;

    bool Test = true;
    std::string Andriod_SecondaryAD_ID;
    std::string IOS_SecondaryAD_ID;
    float delay_in_ADs = 2.0f;
};

// The secondary network's adapters, as the controller uses them.
class SecondaryBannerAd : public ho::Component {
public:
    virtual void LoadBanner() = 0;
    virtual void ShowBannerAd() = 0;
};
class SecondaryIntertisial : public ho::Component {
public:
    virtual void ShowAd() = 0;
};
class SecondaryRewarded : public ho::Component {
public:
    virtual void ShowAd() = 0;
};

}  // namespace wiring
}  // namespace game
