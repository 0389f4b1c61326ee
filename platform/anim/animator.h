#pragma once
// An animation controller: named booleans that the game sets and a state graph that turns them into
// the clip being played. The graph and clips come with the animation content; the booleans are the
// contract the game's components write to.

#include "platform/core/component.h"

#include <map>
#include <string>
#include <string_view>

namespace ho {

class Registry;

class Animator : public ComponentOf<Animator> {
public:
    void set_bool(std::string_view name, bool value);
    // An unset boolean reads false.
    bool get_bool(std::string_view name) const;
    const std::map<std::string, bool, std::less<>>& booleans() const { return booleans_; }

private:
    std::map<std::string, bool, std::less<>> booleans_;
};

void register_animator(Registry& registry);

}  // namespace ho
