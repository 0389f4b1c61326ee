#pragma once
// A loaded scene: its root objects and the templates its file defines. The world keeps one extra
// scene for persistent objects, which no scene load replaces.

#include "platform/core/object.h"

#include <memory>
#include <string>
#include <vector>

namespace ho {

class Scene {
public:
    Scene(std::string name, int build_index)
        : name_(std::move(name)), build_index_(build_index), serial_(++made_count_) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // -1 for scenes loaded by name only and for the persistent scene.
    int build_index() const { return build_index_; }

    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // Root object by name, or an object by slash-separated path from a root.
    Object* find(std::string_view path) const;

    Object* find_template(std::string_view name) const;

    // Building a scene before it is loaded (the scene loader): objects made here run no lifecycle
    // until the world installs the scene.
    Object* create_root(World& world, std::string name);
    Object* create_template(World& world, std::string name);
    bool installed() const { return installed_; }
    const std::vector<std::unique_ptr<Object>>& templates() const { return templates_; }

    // Counts the scenes made in this process; the newest has the highest. Reports meant to be given
    // once per scene start again when it changes.
    unsigned long long serial() const { return serial_; }
    static unsigned long long newest_serial() { return made_count_; }

private:
    friend class World;
    friend class Object;

    std::string name_;
    int build_index_;
    unsigned long long serial_;
    static inline unsigned long long made_count_ = 0;
    bool installed_ = false;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<std::unique_ptr<Object>> templates_;
};

}  // namespace ho
