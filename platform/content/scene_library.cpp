/*
 * Turns the content folder's index into a map from scene names to files and an ordered build list,
 * then loads requested scenes through them. SceneLibrary::open parses the index and lets
 * SceneIndexReader, a friend, fill an empty library's private members; a library is returned only
 * when the whole index was accepted. Scene names are read before the build list, because every
 * build entry is checked against them. After attach, the world's scene requests come back to
 * build, which picks a file and passes it to the scene loader.
 */
#include "platform/content/scene_library.h"

#include "platform/content/json_document.h"
#include "platform/content/scene_loader.h"
#include "platform/core/text_file.h"
#include "platform/core/log.h"

#include <algorithm>

namespace ho {

using nlohmann::json;

namespace {

// What is wrong with a scene file's path as written in the index, or nothing.
std::string path_problem(const std::string& text) {
    // The backslash is refused before the path is parsed: Windows takes it as a separator and
    // other platforms as part of a name, so one index would mean different files.
    if (text.empty()) return "an empty path";
    if (text.find('\\') != std::string::npos) return "'" + text + "' uses '\\'; write paths with '/'";
    std::filesystem::path path(text);
    // Joining a rooted path to the content folder with '/' can replace the folder instead of
    // extending it. The root name test also catches a Windows path such as "C:menu.json", which
    // has no root directory.
    if (path.has_root_name() || path.has_root_directory())
        return "'" + text + "' is absolute; scene files are named relative to the content folder";
    // Whole path components are compared, so "a..b.json" passes, while "scenes/../menu.json" is
    // refused even though it would end up inside the folder.
    for (const auto& part : path)
        if (part == "..") return "'" + text + "' reaches outside the content folder with '..'";
    return {};
}

}  // namespace

// Reads scenes.json into a library; every reader returns false once it has logged the error.
class SceneIndexReader {
public:
    SceneIndexReader(const JsonDocument& document, SceneLibrary& library) : doc_(document), library_(library) {}

    bool read() {
        const json& root = doc_.root();
        if (!root.is_object()) return fail(1, "the index holds one object with \"build\" and \"scenes\"");
        for (const auto& member : doc_.members(root))
            if (member.key != "build" && member.key != "scenes")
                return fail(member.line, "unknown key \"" + member.key + "\" (known keys: build, scenes)");
        // read_build looks names up in the files that read_scenes stores, so the order matters.
        return read_scenes(root) && read_build(root);
    }

private:
    bool fail(int line, std::string_view what) {
        log_error("{}:{}: {}", SceneLibrary::index_file, line, what);
        return false;
    }

    bool read_scenes(const json& root) {
        auto it = root.find("scenes");
        if (it == root.end() || !it->is_object())
            return fail(it == root.end() ? 1 : doc_.key_line(root, "scenes"),
                        "\"scenes\" must be an object of scene names and their files");
        for (const auto& member : doc_.members(*it)) {
            const json& file = it->find(member.key).value();
            if (member.key.empty()) return fail(member.line, "a scene needs a non-empty name");
            if (!file.is_string()) return fail(member.line, "the file of scene '" + member.key + "' must be a text, found " + file.dump());
            const auto& path = file.get_ref<const std::string&>();
            if (std::string problem = path_problem(path); !problem.empty())
                return fail(member.line, "scene '" + member.key + "': " + problem);
            library_.files_[member.key] = path;
        }
        return true;
    }

    bool read_build(const json& root) {
        auto it = root.find("build");
        if (it == root.end() || !it->is_array())
            return fail(it == root.end() ? 1 : doc_.key_line(root, "build"), "\"build\" must be a list of scene names");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& name = (*it)[i];
            int line = doc_.item_line(*it, i);
            if (!name.is_string()) return fail(line, "build entry " + std::to_string(i) + " must be a scene name, found " + name.dump());
            const auto& text = name.get_ref<const std::string&>();
            // A name alone is enough here, because its path was already checked when "scenes" was
            // read.
            if (!library_.has_scene(text)) return fail(line, "build entry " + std::to_string(i) + ": no scene named '" + text + "' in \"scenes\"");
            auto& build = library_.build_;
            // A position in this list is the scene's build index. In ["menu", "level", "menu"] the
            // third entry is refused, since "menu" would be both 0 and 2.
            if (std::find(build.begin(), build.end(), text) != build.end())
                return fail(line, "scene '" + text + "' is in \"build\" twice; a scene has one build index");
            build.push_back(text);
        }
        return true;
    }

    const JsonDocument& doc_;
    SceneLibrary& library_;
};

std::optional<SceneLibrary> SceneLibrary::open(const std::filesystem::path& content_dir) {
    std::filesystem::path index = content_dir / index_file;
    std::string why;
    auto text = read_text_file(index, why);
    if (!text) {
        log_error("{}: {}", index.generic_string(), why);
        return std::nullopt;
    }
    auto parsed = JsonDocument::parse(*text);
    if (const auto* error = std::get_if<JsonError>(&parsed)) {
        log_error("{}:{}: broken JSON at column {}: {}", index_file, error->line, error->column, error->what);
        return std::nullopt;
    }
    SceneLibrary library;
    library.content_dir_ = content_dir;
    // The reader fills this local library as it goes; on failure the partly filled one is dropped
    // and the caller gets nothing.
    if (!SceneIndexReader(std::get<JsonDocument>(parsed), library).read()) return std::nullopt;
    return library;
}

bool SceneLibrary::build(World& world, Scene& scene, const SceneRequest& request) const {
    std::string name = request.name;
    // A name in the request wins over its index. With a build list of "menu" and "level", index 1
    // gives "level", while -1 or 2 leaves the name empty. The index reader never stores an empty
    // scene name, so the lookup below then fails and logs.
    if (name.empty() && request.build_index >= 0 && static_cast<std::size_t>(request.build_index) < build_.size())
        name = build_[static_cast<std::size_t>(request.build_index)];
    auto it = files_.find(name);
    if (it == files_.end()) {
        log_error("{}: no scene named '{}'", index_file, name);
        return false;
    }
    // The joined path is the one opened; the path as written in the index is what error lines
    // show.
    return load_scene_file(world, scene, content_dir_ / it->second, it->second);
}

// The world gets the same list that the copied library searches by index, so both number the
// scenes alike.
void SceneLibrary::attach(World& world) const {
    world.set_build_scenes(build_);
    world.set_scene_builder([library = *this](World& w, Scene& s, const SceneRequest& r) { return library.build(w, s, r); });
}

}  // namespace ho
