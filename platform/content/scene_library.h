#pragma once
// The game's scenes, as the content folder's index lists them:
//
//   content/scenes.json
//   {"build": ["menu", "level"],
//    "scenes": {"menu": "scenes/menu.json", "level": "scenes/level.json", "consent": "scenes/consent.json"}}
//
// A scene's build index is its place in "build"; the other scenes load by name only. Files are
// relative to the content folder and stay inside it.

#include "platform/core/scene.h"
#include "platform/core/world.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

class SceneLibrary {
public:
    static constexpr std::string_view index_file = "scenes.json";

    // Nothing, after one error line, when the index is missing or wrong.
    static std::optional<SceneLibrary> open(const std::filesystem::path& content_dir);

    std::vector<std::string> build_scenes() const { return build_; }
    bool has_scene(std::string_view name) const { return files_.find(name) != files_.end(); }
    const std::filesystem::path& content_dir() const { return content_dir_; }

    // Fills `scene` from the requested scene's file (a SceneBuilder).
    bool build(World& world, Scene& scene, const SceneRequest& request) const;
    // Gives the world this library's build list and makes it the world's scene builder; the
    // builder keeps its own copy of the library.
    void attach(World& world) const;

private:
    std::filesystem::path content_dir_;
    std::vector<std::string> build_;
    std::map<std::string, std::string, std::less<>> files_;  // scene name -> file, as written

    friend class SceneIndexReader;
};

}  // namespace ho
