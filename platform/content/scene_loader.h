#pragma once
// Scene files: the objects of one scene and the templates it copies from, as JSON.
//
//   {
//     "templates": [ <object>, ... ],
//     "objects":   [ <object>, ... ]
//   }
//   <object> = {
//     "name": "Player",            required; a name, no '/'
//     "tag": "Player",             default "Untagged"
//     "layer": 0,                  0..31
//     "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0] (degrees), "scale": [1, 1, 1]   local
//     "components": [ {"class": "Player", "enabled": true, "fields": {"range": 2.5}} ],
//     "children": [ <object>, ... ],
//     "template": "Acorn"          a copy of that template; the keys given here override the copy's
//                                  root, and "components" and "children" are added to the copy
//   }
//
// A reference field holds an object's path from the scene roots ("Canvas/Bars/Health"); inside a
// template, paths start at the template's root ("Acorn/Shell"). A template field holds a template's
// name. Every object is made before any field is set, so references may point forward. Where names
// repeat, a path takes the first match.
//
// A template may include templates (directly or through its children) at most
// `max_template_depth` deep; objects nest at most `max_object_depth` deep, copies of templates
// included; and one file may make at most `max_objects_per_file` objects, copies included: a few
// lines of templates that each hold two copies of the next would otherwise ask for millions.
//
// The first error stops the load with one error line, "<file>:<line>: <object path>: <what is
// wrong>", and the function returns false; the scene is then half built and is to be thrown away
// (the world does so when its builder returns false).

#include "platform/core/scene.h"
#include "platform/core/world.h"

#include <filesystem>
#include <string_view>

namespace ho {

inline constexpr int max_template_depth = 32;
inline constexpr int max_object_depth = 256;
inline constexpr std::size_t max_objects_per_file = 50000;

// `scene` must not be installed yet: its objects run no lifecycle until the world installs it, and
// by then every field is set. Classes are looked up in Registry::global().
bool load_scene_text(World& world, Scene& scene, std::string_view json_text, std::string_view file_name);

// Error lines name the file as `shown_name` (by default the path as given).
bool load_scene_file(World& world, Scene& scene, const std::filesystem::path& file);
bool load_scene_file(World& world, Scene& scene, const std::filesystem::path& file, std::string_view shown_name);

}  // namespace ho
