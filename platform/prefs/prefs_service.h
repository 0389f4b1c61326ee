#pragma once
// The preference store as a service of the world: changed keys reach the disk at the end of every
// frame, before a scene is replaced and when the game quits.

#include "platform/core/world.h"
#include "platform/prefs/pref_store.h"

#include <memory>

namespace ho {

class Prefs : public Subsystem {
public:
    // Until a store is given, the world keeps its preferences in memory.
    explicit Prefs(World& world) : store_(PrefStore::in_memory()) {}

    PrefStore& store() { return *store_; }
    void use(std::unique_ptr<PrefStore> store) {
        if (store) store_ = std::move(store);
    }

    void end_frame() override { store_->flush(); }
    void before_scene_unload() override { store_->flush(); }
    void before_quit() override { lost_at_quit_ = !store_->flush_before_quit(); }
    // True once the game has quit with changes the store could not write.
    bool lost_at_quit() const { return lost_at_quit_; }

private:
    std::unique_ptr<PrefStore> store_;
    bool lost_at_quit_ = false;
};

inline PrefStore& prefs(World& world) { return world.service<Prefs>().store(); }

}  // namespace ho
