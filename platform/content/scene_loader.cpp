/*
 * Builds a scene's objects from JSON in two passes: objects and components are made first, and
 * field values are set once every object they may refer to exists. Text is read, parsed and given
 * to SceneFileLoader, which declares all templates, builds each one completely, then builds the
 * scene's own objects. A template that another one needs is built on demand in the middle of that
 * other build, so the loader's counters and building list are shared across nested builds. The
 * first error is logged and ends the load with false; objects made by then are not removed here.
 */
#include "platform/content/scene_loader.h"

#include "platform/content/json_document.h"
#include "platform/core/text_file.h"
#include "platform/content/tree_copy.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ho {
namespace {

using nlohmann::json;

// Keys outside these lists stop the load, so a new key must be added here as well as to the code
// that reads it.
constexpr std::string_view file_keys[] = {"templates", "objects"};
constexpr std::string_view object_keys[] = {"name",  "tag",        "layer",    "active",  "position",
                                            "rotation", "scale", "components", "children", "template"};
constexpr std::string_view component_keys[] = {"class", "enabled", "fields"};

// Objects and lists are named by kind only, since dumping them could put a large part of the file
// into one log line. Simple values appear as JSON, so a text keeps its quotes.
std::string describe(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    return value.dump();
}

// The separator goes before every word but the first: "class", "enabled" and "fields" give "class,
// enabled, fields".
std::string joined(std::span<const std::string_view> words) {
    std::string out;
    for (auto w : words) {
        if (!out.empty()) out += ", ";
        out += w;
    }
    return out;
}

// A component made in the first pass; its fields wait until every object exists.
struct PendingFields {
    // Not owned: the object the component was attached to holds it.
    Component* component;
    const ClassInfo* info;
    // Points into the parsed document, which must outlive the second pass.
    const json* fields;
};

struct TemplateEntry {
    // An entry met again while it is still "building" means that a template includes itself,
    // directly or through others.
    enum class State { declared, building, built };
    const json* entry;
    // Made when the template is declared, so it can be found by name before its contents are
    // built.
    Object* root;
    int line;
    State state = State::declared;
    // Its tree, once built: objects, and levels from the root (1) down.
    std::size_t object_count = 1;
    int height = 1;
};

// Walks the tree with its own stack instead of recursion. A root with two children, one of which
// has a child, gives object_count 4 and height 3. Both start at zero here because the root is
// counted in the loop like any other object.
void measure_tree(TemplateEntry& t) {
    t.object_count = 0;
    t.height = 0;
    std::vector<std::pair<const Object*, int>> open{{t.root, 1}};
    while (!open.empty()) {
        auto [object, level] = open.back();
        open.pop_back();
        ++t.object_count;
        t.height = std::max(t.height, level);
        for (const Object* child : object->children()) open.emplace_back(child, level + 1);
    }
}

// Entries stay in file order, with a map from each name to its position beside them.
class Templates {
public:
    Object* root_named(std::string_view name) const {
        const TemplateEntry* t = find(name);
        return t ? t->root : nullptr;
    }
    // The pointer leads into the vector, so it holds only until the vector reallocates.
    const TemplateEntry* find(std::string_view name) const {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second];
    }
    // Casting const away is valid because this overload runs only on a Templates that is not
    // const.
    TemplateEntry* find(std::string_view name) { return const_cast<TemplateEntry*>(std::as_const(*this).find(name)); }
    void reserve(std::size_t count) { entries_.reserve(count); }
    // Pointers into the entries stay valid while no more than the reserved count is added.
    void add(const std::string& name, TemplateEntry entry) {
        // The size before the push is the new entry's position. A repeated name would redirect the
        // map to the later entry, so declare_templates checks for one first.
        index_[name] = entries_.size();
        entries_.push_back(entry);
    }
    std::vector<TemplateEntry>& entries() { return entries_; }

private:
    std::vector<TemplateEntry> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

// Paths from the scene's roots.
class SceneScope : public FieldContext {
public:
    SceneScope(const Scene& scene, const Templates& templates) : scene_(scene), templates_(templates) {}
    Object* object_at(std::string_view path) override { return scene_.find(path); }
    // Returns the template's own root, not a copy.
    Object* template_named(std::string_view name) override { return templates_.root_named(name); }

private:
    const Scene& scene_;
    const Templates& templates_;
};

// Paths inside one template, starting with its root's name, so a copy can re-point them at itself.
class TemplateScope : public FieldContext {
public:
    TemplateScope(Object& root, const Templates& templates) : root_(root), templates_(templates) {}
    Object* object_at(std::string_view path) override {
        // For a template "wolf", the path "wolf/body/head" matches the root's name and then
        // searches it for "body/head". "wolf" alone has no slash and gives the root itself;
        // "bear/body" gives null.
        std::size_t slash = path.find('/');
        if (path.substr(0, slash) != root_.name()) return nullptr;
        if (slash == std::string_view::npos) return &root_;
        return root_.find(path.substr(slash + 1));
    }
    Object* template_named(std::string_view name) override { return templates_.root_named(name); }

private:
    Object& root_;
    const Templates& templates_;
};

// Reads one parsed scene file into a scene. Every reader returns false once it has logged the
// error that stops the load.
class SceneFileLoader {
public:
    // Keeps references and a view only, so the document and the file name must live as long as the
    // loader. The counters are not reset, so a loader serves one load.
    SceneFileLoader(World& world, Scene& scene, const JsonDocument& document, std::string_view file)
        : world_(world), scene_(scene), doc_(document), file_(file) {}

    bool load() {
        const json& root = doc_.root();
        if (!root.is_object())
            return fail(1, nullptr, "a scene file holds one object with \"templates\" and \"objects\", found " + describe(root));
        if (!check_keys(root, file_keys, nullptr)) return false;
        const json* templates = nullptr;
        const json* objects = nullptr;
        if (!list_under(root, "templates", nullptr, templates) || !list_under(root, "objects", nullptr, objects))
            return false;
        // All templates are declared before any is built, so one may include another listed after
        // it. Every template is built, even if no object uses it, so its errors stop the load too.
        return declare_templates(templates) && build_all_templates() && build_scene_objects(objects);
    }

private:
    // Returns false so that a reader can log and give up in one statement. Readers that return a
    // pointer or an optional call it and then return their own empty result.
    bool fail(int line, const Object* object, std::string_view what) {
        if (object)
            log_error("{}:{}: {}: {}", file_, line, label(*object), what);
        else
            log_error("{}:{}: {}", file_, line, what);
        return false;
    }

    // Refuses the load before the file's objects, copies included, pass max_objects_per_file.
    bool count_objects(std::size_t more, int line, const Object* object) {
        // Compared with what is left instead of adding first, so a large `more` cannot overflow
        // the sum. objects_made_ never passes the limit, so the subtraction cannot wrap. If the
        // limit were 100 with 98 made, 2 more would fit and 3 would be refused with the count left
        // at 98.
        if (more <= max_objects_per_file - objects_made_) {
            objects_made_ += more;
            return true;
        }
        return fail(line, object, fmt::format("the file makes more than {} objects (templates included and copied)",
                                              max_objects_per_file));
    }

    static std::string label(const Object& object) {
        return object.is_template() ? "template " + object.path() : object.path();
    }

    bool check_keys(const json& holder, std::span<const std::string_view> known, const Object* owner) {
        for (const auto& member : doc_.members(holder))
            if (std::find(known.begin(), known.end(), member.key) == known.end())
                return fail(member.line, owner, "unknown key \"" + member.key + "\" (known keys: " + joined(known) + ")");
        return true;
    }

    // `out` is the list under `key`, or null when the key is absent.
    bool list_under(const json& holder, std::string_view key, const Object* owner, const json*& out) {
        out = nullptr;
        auto it = holder.find(key);
        if (it == holder.end()) return true;
        // An explicit null is refused here, not treated as an absent key; an empty list is
        // accepted.
        if (!it->is_array())
            return fail(doc_.key_line(holder, key), owner, fmt::format("\"{}\" must be a list, found {}", key, describe(*it)));
        out = &*it;
        return true;
    }

    // The checked name of an entry; `which` tells the entry apart while it has no name.
    std::optional<std::string> read_name(const json& entry, int line, const Object* parent, const std::string& which) {
        // The object does not exist yet, so errors are reported against its parent, or against no
        // object for a root or a template.
        if (!entry.is_object()) {
            fail(line, parent, which + " must be an object with a \"name\", found " + describe(entry));
            return std::nullopt;
        }
        auto it = entry.find("name");
        if (it == entry.end()) {
            fail(line, parent, which + " has no \"name\"");
            return std::nullopt;
        }
        int name_line = doc_.key_line(entry, "name");
        if (!it->is_string()) {
            fail(name_line, parent, which + ": \"name\" must be a text, found " + describe(*it));
            return std::nullopt;
        }
        const auto& name = it->get_ref<const std::string&>();
        // A root named "a/b" could not be told from a child "b" of "a" when a path is looked up.
        if (name.empty() || name.find('/') != std::string::npos) {
            fail(name_line, parent, which + ": the name \"" + name + "\" must be non-empty and free of '/', which paths use between names");
            return std::nullopt;
        }
        return name;
    }

    // ---- templates ----

    bool declare_templates(const json* list) {
        if (!list) return true;
        templates_.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& entry = (*list)[i];
            int line = doc_.item_line(*list, i);
            auto name = read_name(entry, line, nullptr, fmt::format("template {} of \"templates\"", i));
            if (!name) return false;
            // A template is picked by name alone, so a second one of the same name could never be used.
            if (const TemplateEntry* first = templates_.find(*name))
                return fail(line, nullptr, fmt::format("a second template named '{}' (the first is on line {})", *name, first->line));
            if (!count_objects(1, line, nullptr)) return false;
            // The root is created empty for now. Field values in any template can already refer to
            // it, whatever the build order.
            templates_.add(*name, TemplateEntry{&entry, scene_.create_template(world_, *name), line});
        }
        return true;
    }

    bool build_all_templates() {
        // Entries already built are skipped: if the first template includes the third, the third
        // is built during the first one's build and passed over when the loop reaches it.
        for (auto& t : templates_.entries())
            if (t.state == TemplateEntry::State::declared && !build_template(t)) return false;
        return true;
    }

    // A template is built completely, fields and all, before anything copies it.
    bool build_template(TemplateEntry& t) {
        // Must be set before build_object, which can come back to this template through
        // built_template; otherwise a template that includes itself would recurse.
        t.state = TemplateEntry::State::building;
        building_.push_back(t.root->name());
        std::vector<PendingFields> pending;
        // This build may interrupt another at some level of a different tree, so the level
        // restarts at 1 and the outer one is put back afterwards. If the user is a child at level
        // 4, depth_ goes from 4 to 1 and back to 4. nesting_ is deliberately left running, since
        // the outer calls are still on the stack.
        const int outer_depth = std::exchange(depth_, 1);
        bool ok = build_object(*t.entry, *t.root, pending);
        depth_ = outer_depth;
        if (ok) {
            // The template's fields get a scope of their own, so their paths start at its root and
            // do not search the scene's roots.
            TemplateScope scope(*t.root, templates_);
            ok = set_fields(pending, scope);
        }
        building_.pop_back();
        // Also set after a failure, which makes no difference because a failed build ends the
        // whole load.
        t.state = TemplateEntry::State::built;
        // Measured once the tree is complete, so objects copied in from other templates are
        // included.
        if (ok) measure_tree(t);
        return ok;
    }

    // The built template named `name` for `user`'s "template" key on `line`, or null once logged.
    Object* built_template(const std::string& name, int line, const Object& user) {
        TemplateEntry* t = templates_.find(name);
        if (!t) {
            fail(line, &user, "no template named '" + name + "'");
            return nullptr;
        }
        // If A includes B and B includes A, building_ holds A and B at this point and the message
        // shows "A > B > A".
        if (t->state == TemplateEntry::State::building) {
            std::string chain;
            for (const auto& n : building_) chain += n + " > ";
            fail(line, &user, fmt::format("template '{}' includes itself ({}{})", name, chain, name));
            return nullptr;
        }
        if (t->state == TemplateEntry::State::declared) {
            // building_ holds only templates whose build is under way, so its size is the current
            // depth of inclusion. It is empty when a scene object asks, as all templates are built
            // by then.
            if (building_.size() >= static_cast<std::size_t>(max_template_depth)) {
                fail(line, &user, fmt::format("templates include templates more than {} deep ({} > ... > {})",
                                              max_template_depth, building_.front(), name));
                return nullptr;
            }
            if (!build_template(*t)) return nullptr;
        }
        // The template's root merges with the user at level depth_, so the copy's deepest level is
        // depth_ - 1 + height. A user at level 3 with a template of height 2 reaches level 4, not
        // 5.
        if (depth_ - 1 + t->height > max_object_depth) {
            fail(line, &user, fmt::format("a copy of template '{}' here nests objects more than {} deep", name, max_object_depth));
            return nullptr;
        }
        // The copy's root is the user itself, counted when it was made.
        if (!count_objects(t->object_count - 1, line, &user)) return nullptr;
        return t->root;
    }

    bool copy_template(const json& entry, Object& object, const Object*& prototype) {
        prototype = nullptr;
        auto it = entry.find("template");
        if (it == entry.end()) return true;
        int line = doc_.key_line(entry, "template");
        if (!it->is_string()) return fail(line, &object, "\"template\" must be the name of a template, found " + describe(*it));
        Object* root = built_template(it->get<std::string>(), line, object);
        if (!root) return false;
        // Copied before the entry's own settings, components and children are applied, so those
        // come on top of what the template brings.
        copy_prototype_into(*root, object);
        prototype = root;
        return true;
    }

    // ---- objects ----

    bool build_scene_objects(const json* list) {
        // One list serves all roots and is worked off after the last is built, so a field may
        // refer to an object further down the file.
        std::vector<PendingFields> pending;
        if (list) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                const json& entry = (*list)[i];
                auto name = read_name(entry, doc_.item_line(*list, i), nullptr, fmt::format("object {} of \"objects\"", i));
                if (!name) return false;
                // Counted before the object is made, so the load stops at the limit and not one
                // past it.
                if (!count_objects(1, doc_.item_line(*list, i), nullptr)) return false;
                depth_ = 1;
                if (!build_object(entry, *scene_.create_root(world_, *name), pending)) return false;
            }
        }
        SceneScope scope(scene_, templates_);
        return set_fields(pending, scope);
    }

    // First pass over one entry: `object` exists with the entry's name; everything else but the
    // field values is made here.
    bool build_object(const json& entry, Object& object, std::vector<PendingFields>& pending) {
        const Object* prototype = nullptr;
        // The order matters, and the first failure skips the rest: the template copy comes first
        // so the entry's settings can override it, and components are queued for the second pass
        // before those of the children.
        return check_keys(entry, object_keys, &object) && copy_template(entry, object, prototype) &&
               apply_settings(entry, object, prototype) && add_components(entry, object, pending) &&
               add_children(entry, object, pending);
    }

    // A key that is absent leaves its setting alone, so a value copied from a template survives
    // unless the entry names its own.
    bool apply_settings(const json& entry, Object& object, const Object* prototype) {
        return apply_tag(entry, object) && apply_layer(entry, object) && apply_active(entry, object, prototype) &&
               apply_vector(entry, "position", object, [](Object& o, vec3 v) { o.transform().set_local_position(v); }) &&
               apply_vector(entry, "rotation", object, [](Object& o, vec3 v) { o.transform().set_local_euler_angles(v); }) &&
               apply_vector(entry, "scale", object, [](Object& o, vec3 v) { o.transform().set_local_scale(v); });
    }

    bool apply_tag(const json& entry, Object& object) {
        auto it = entry.find("tag");
        if (it == entry.end()) return true;
        if (!it->is_string()) return fail(doc_.key_line(entry, "tag"), &object, "\"tag\" must be a text, found " + describe(*it));
        object.set_tag(it->get<std::string>());
        return true;
    }

    bool apply_layer(const json& entry, Object& object) {
        auto it = entry.find("layer");
        if (it == entry.end()) return true;
        int line = doc_.key_line(entry, "layer");
        if (!it->is_number_integer()) return fail(line, &object, "\"layer\" must be a whole number in 0..31, found " + describe(*it));
        // The range is tested at 64 bits before narrowing to int; otherwise 4294967296 could turn
        // into layer 0. An unsigned value too large for 64 signed bits reads back negative and is
        // refused too.
        if (it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31)
            return fail(line, &object, "layer " + describe(*it) + " is outside 0..31");
        object.set_layer(it->get<int>());
        return true;
    }

    // Set once, to its final value: see copy_prototype_into.
    bool apply_active(const json& entry, Object& object, const Object* prototype) {
        // The template's state is the default and the entry's "active" overrides it: an inactive
        // template with "active": true gives an active object. Only a false result needs a call,
        // which relies on the object still being active here.
        bool active = prototype ? prototype->active_self() : true;
        auto it = entry.find("active");
        if (it != entry.end()) {
            if (!it->is_boolean())
                return fail(doc_.key_line(entry, "active"), &object, "\"active\" must be true or false, found " + describe(*it));
            active = it->get<bool>();
        }
        if (!active) object.set_active(false);
        return true;
    }

    // Shared by position, rotation and scale. `apply` runs only when all three numbers were read,
    // so a bad value changes nothing on the object.
    template <typename Apply>
    bool apply_vector(const json& entry, std::string_view key, Object& object, Apply apply) {
        auto it = entry.find(key);
        if (it == entry.end()) return true;
        vec3 value{0.0f};
        if (std::string e = field_detail::read_vec(&value[0], 3, *it); !e.empty())
            return fail(doc_.key_line(entry, key), &object, fmt::format("\"{}\": {}", key, e));
        apply(object, value);
        return true;
    }

    bool add_children(const json& entry, Object& object, std::vector<PendingFields>& pending) {
        const json* list = nullptr;
        if (!list_under(entry, "children", &object, list)) return false;
        // `list` is null when the entry has no children, and the loop then does not run.
        for (std::size_t i = 0; list && i < list->size(); ++i) {
            const json& child_entry = (*list)[i];
            auto name = read_name(child_entry, doc_.item_line(*list, i), &object, fmt::format("child {}", i));
            if (!name) return false;
            const int line = doc_.item_line(*list, i);
            if (!count_objects(1, line, &object)) return false;
            // Two limits are needed. depth_ bounds the levels of the finished tree, but starts
            // over for each template; nesting_ bounds the recursion itself, which keeps growing
            // while templates are built inside one another.
            if (depth_ + 1 > max_object_depth || nesting_ + 1 > max_object_depth)
                return fail(line, &object, fmt::format("objects nest more than {} deep (templates' children included)",
                                                       max_object_depth));
            ++depth_;
            ++nesting_;
            // Recurses through build_object back into this method. Both counters are lowered
            // before the result is looked at, so they stay balanced on failure too.
            const bool ok = build_object(child_entry, *object.create_child(*name), pending);
            --depth_;
            --nesting_;
            if (!ok) return false;
        }
        return true;
    }

    // ---- components ----

    bool add_components(const json& entry, Object& object, std::vector<PendingFields>& pending) {
        const json* list = nullptr;
        if (!list_under(entry, "components", &object, list)) return false;
        for (std::size_t i = 0; list && i < list->size(); ++i)
            if (!add_component((*list)[i], doc_.item_line(*list, i), object, pending)) return false;
        return true;
    }

    bool add_component(const json& entry, int line, Object& object, std::vector<PendingFields>& pending) {
        if (!entry.is_object())
            return fail(line, &object, "a component must be an object with a \"class\", found " + describe(entry));
        if (!check_keys(entry, component_keys, &object)) return false;
        const ClassInfo* info = component_class(entry, line, object);
        if (!info) return false;
        // Held here until its settings and field names have been checked; an error before the
        // attach below destroys it and leaves the object without it.
        std::unique_ptr<Component> component = info->create();
        if (auto it = entry.find("enabled"); it != entry.end()) {
            if (!it->is_boolean())
                return fail(doc_.key_line(entry, "enabled"), &object,
                            "\"enabled\" of " + info->name + " must be true or false, found " + describe(*it));
            // Set before attaching, so the object receives the component already in its final
            // state.
            component->set_enabled(it->get<bool>());
        }
        const json* fields = nullptr;
        if (!check_fields(entry, *info, object, fields)) return false;
        // Ownership moves to the object; the returned pointer is what the second pass uses to
        // reach the component.
        Component* attached = object.attach_component(std::move(component));
        if (fields) pending.push_back({attached, info, fields});
        return true;
    }

    // The class named by the entry's "class", or null once logged.
    const ClassInfo* component_class(const json& entry, int line, const Object& object) {
        auto it = entry.find("class");
        if (it == entry.end()) {
            fail(line, &object, "a component has no \"class\"");
            return nullptr;
        }
        int class_line = doc_.key_line(entry, "class");
        if (!it->is_string()) {
            fail(class_line, &object, "\"class\" must be a text, found " + describe(*it));
            return nullptr;
        }
        const auto& name = it->get_ref<const std::string&>();
        // Classes are looked up by registered name, so a class must be in the registry before a
        // scene that uses it is loaded.
        const ClassInfo* info = Registry::global().find(name);
        if (!info) {
            fail(class_line, &object, "no component class '" + name + "'");
            return nullptr;
        }
        if (!info->create) {
            fail(class_line, &object, name + " cannot be made by a scene file: it has no default constructor");
            return nullptr;
        }
        return info;
    }

    // Names are checked when the component is made; values wait for the second pass.
    bool check_fields(const json& entry, const ClassInfo& info, const Object& object, const json*& out) {
        out = nullptr;
        auto it = entry.find("fields");
        if (it == entry.end()) return true;
        if (!it->is_object())
            return fail(doc_.key_line(entry, "fields"), &object,
                        "\"fields\" of " + info.name + " must be an object, found " + describe(*it));
        for (const auto& member : doc_.members(*it)) {
            // A field without a setter is reported as if it did not exist. Checking both here is
            // what lets set_field use the field without testing it again.
            const FieldInfo* field = info.field(member.key);
            if (!field || !field->set)
                return fail(member.line, &object, fmt::format("{} has no field '{}'", info.name, member.key));
        }
        out = &*it;
        return true;
    }

    // Components are served in the order they were made, so an object's own come before its
    // children's. The scope decides where paths in the values begin: at the scene's roots or
    // inside one template.
    bool set_fields(const std::vector<PendingFields>& pending, FieldContext& scope) {
        for (const auto& p : pending)
            for (const auto& member : doc_.members(*p.fields))
                if (!set_field(p, member, scope)) return false;
        return true;
    }

    bool set_field(const PendingFields& p, const JsonDocument::Member& member, FieldContext& scope) {
        // Not null, because check_fields accepted this name for the same class in the first pass.
        const FieldInfo* field = p.info->field(member.key);
        std::string error;
        try {
            // The setter reports a bad value through the returned text, empty on success. JSON
            // exceptions are turned into the same kind of text; other exceptions pass through.
            error = field->set(*p.component, p.fields->find(member.key).value(), scope);
        } catch (const json::exception& e) {
            // A field reader that trips over a value is a wrong value, not a reason to stop the game.
            error = e.what();
        }
        if (error.empty()) return true;
        return fail(member.line, &p.component->object(), fmt::format("field '{}' of {}: {}", member.key, p.info->name, error));
    }

    World& world_;
    Scene& scene_;
    const JsonDocument& doc_;
    std::string_view file_;
    Templates templates_;
    std::vector<std::string> building_;  // templates being built, outermost first
    // Runs over the whole file, templates and scene objects together.
    std::size_t objects_made_ = 0;
    // Levels of the object being built in its tree (1: a root), and children being built on the stack
    // across every template being built.
    int depth_ = 1;
    int nesting_ = 0;
};

}  // namespace

bool load_scene_text(World& world, Scene& scene, std::string_view json_text, std::string_view file_name) {
    // Checked before parsing, so a scene that is already in use is left untouched.
    if (scene.installed()) {
        log_error("{}: scene '{}' is already loaded; a scene file fills only a scene being built", file_name, scene.name());
        return false;
    }
    auto parsed = JsonDocument::parse(json_text);
    if (const auto* error = std::get_if<JsonError>(&parsed)) {
        log_error("{}:{}: broken JSON at column {}: {}", file_name, error->line, error->column, error->what);
        return false;
    }
    // The loader and its pending fields point into the document held by `parsed`, so `parsed` must
    // stay in place until load returns.
    SceneFileLoader loader(world, scene, std::get<JsonDocument>(parsed), file_name);
    return loader.load();
}

bool load_scene_file(World& world, Scene& scene, const std::filesystem::path& file) {
    return load_scene_file(world, scene, file, file.generic_string());
}

// `shown_name` is used only in log lines and may differ from the path opened; the scene library
// passes the path as its index writes it.
bool load_scene_file(World& world, Scene& scene, const std::filesystem::path& file, std::string_view shown_name) {
    std::string why;
    auto text = read_text_file(file, why);
    // Nothing has been parsed yet, so this error carries no line number.
    if (!text) {
        log_error("{}: {}", shown_name, why);
        return false;
    }
    return load_scene_text(world, scene, *text, shown_name);
}

}  // namespace ho
