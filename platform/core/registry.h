#pragma once
// The component registry: per class, its factory, the fields a scene file may set by name, and the
// operations that buttons, delayed calls and the headless script call by name. One registry serves
// the scene loader, the UI and the script, so a name means the same thing everywhere.
//
//   registry.add<Player>("Player")
//       .field("range", &Player::range)
//       .field("Rays", &Player::Rays)
//       .op("Attack", &Player::Attack)
//       .op("Player_Die", &Player::Player_Die);

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace ho {

// A reference to a template: an object tree kept out of the scene, copied by World::instantiate.
struct Template {
    Ref<Object> prototype;
    Object* get() const { return prototype.get(); }
    explicit operator bool() const { return static_cast<bool>(prototype); }
};

enum class ArgKind { none, integer, real, boolean, text };
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;

const char* to_string(ArgKind kind);
// Reads an argument written as text (a script line, a scene file) for an operation taking `kind`.
std::optional<OpArg> parse_op_arg(ArgKind kind, std::string_view text);
std::string op_arg_text(const OpArg& arg);

// How a field's value finds the objects it refers to while a scene file is read.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Object by path from its scene's roots ("Canvas/Bars/Health"), or null.
    virtual Object* object_at(std::string_view path) = 0;
    virtual Object* template_named(std::string_view name) = 0;
};

using RemapFn = std::function<Object*(Object*)>;

struct FieldInfo {
    std::string name;
    std::string type_name;
    // Returns an empty string on success, else what was wrong with the value.
    std::function<std::string(Component&, const nlohmann::json&, FieldContext&)> set;
    std::function<nlohmann::json(const Component&)> get;
    // Re-points references into a copied template at the copy; absent for plain values.
    std::function<void(Component&, const RemapFn&)> remap;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::none;
    std::function<void(Component&, const OpArg&)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view field_name) const;
    const OperationInfo* operation(std::string_view operation_name) const;
};

// ---- value conversion for fields -------------------------------------------------------------

template <typename T, typename = void>
struct FieldTraits;

namespace field_detail {
std::string expect(const char* what, const nlohmann::json& value);
std::string read_vec(float* out, int n, const nlohmann::json& value);
std::string read_object_ref(Ref<Object>& out, const nlohmann::json& value, FieldContext& ctx);
nlohmann::json object_ref_json(const Object* o);
}  // namespace field_detail

template <>
struct FieldTraits<bool> {
    static constexpr const char* name = "bool";
    static std::string read(bool& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_boolean()) return field_detail::expect("true or false", v);
        out = v.get<bool>();
        return {};
    }
    static nlohmann::json write(const bool& v) { return v; }
};

template <>
struct FieldTraits<int> {
    static constexpr const char* name = "int";
    static std::string read(int& out, const nlohmann::json& v, FieldContext&);
    static nlohmann::json write(const int& v) { return v; }
};

template <>
struct FieldTraits<float> {
    static constexpr const char* name = "float";
    static std::string read(float& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_number()) return field_detail::expect("a number", v);
        out = v.get<float>();
        return {};
    }
    static nlohmann::json write(const float& v) { return v; }
};

template <>
struct FieldTraits<double> {
    static constexpr const char* name = "double";
    static std::string read(double& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_number()) return field_detail::expect("a number", v);
        out = v.get<double>();
        return {};
    }
    static nlohmann::json write(const double& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static constexpr const char* name = "text";
    static std::string read(std::string& out, const nlohmann::json& v, FieldContext&) {
        if (!v.is_string()) return field_detail::expect("a text", v);
        out = v.get<std::string>();
        return {};
    }
    static nlohmann::json write(const std::string& v) { return v; }
};

template <int N>
struct VecFieldTraits {
    template <typename V>
    static std::string read(V& out, const nlohmann::json& v, FieldContext&) {
        return field_detail::read_vec(&out[0], N, v);
    }
    template <typename V>
    static nlohmann::json write(const V& v) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};
template <>
struct FieldTraits<vec2> : VecFieldTraits<2> {
    static constexpr const char* name = "vec2";
};
template <>
struct FieldTraits<vec3> : VecFieldTraits<3> {
    static constexpr const char* name = "vec3";
};
template <>
struct FieldTraits<vec4> : VecFieldTraits<4> {
    static constexpr const char* name = "vec4";
};

// Rotations are written as angles in degrees, [x, y, z].
template <>
struct FieldTraits<quat> {
    static constexpr const char* name = "rotation";
    static std::string read(quat& out, const nlohmann::json& v, FieldContext& ctx) {
        vec3 angles{0.0f};
        if (std::string e = field_detail::read_vec(&angles[0], 3, v); !e.empty()) return e;
        out = euler(angles);
        return {};
    }
    static nlohmann::json write(const quat& q) { return VecFieldTraits<3>::write(euler_angles(q)); }
};

template <>
struct FieldTraits<Ref<Object>> {
    static constexpr const char* name = "object";
    static std::string read(Ref<Object>& out, const nlohmann::json& v, FieldContext& ctx) {
        return field_detail::read_object_ref(out, v, ctx);
    }
    static nlohmann::json write(const Ref<Object>& r) { return field_detail::object_ref_json(r.get()); }
    static void remap(Ref<Object>& r, const RemapFn& fn) {
        if (Object* o = r.get()) r.reset(fn(o));
    }
};

// A reference to a component is written as the path of its object; the first component of the
// field's class on that object is taken.
template <typename C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr const char* name = "component";
    static std::string read(Ref<C>& out, const nlohmann::json& v, FieldContext& ctx) {
        Ref<Object> target;
        if (std::string e = field_detail::read_object_ref(target, v, ctx); !e.empty()) return e;
        if (!target) {
            out.reset();
            return {};
        }
        C* component = target->template get_component<C>();
        if (!component) return "the object '" + target->path() + "' has no component of the field's class";
        out.reset(component);
        return {};
    }
    static nlohmann::json write(const Ref<C>& r) {
        C* c = r.get();
        return field_detail::object_ref_json(c ? &c->object() : nullptr);
    }
    static void remap(Ref<C>& r, const RemapFn& fn) {
        C* c = r.get();
        if (!c) return;
        Object* mapped = fn(&c->object());
        if (mapped == &c->object()) return;
        // The copy's component sits at the same place among the mapped object's components.
        const auto& originals = c->object().components();
        std::size_t index = 0;
        for (; index < originals.size(); ++index)
            if (originals[index].get() == c) break;
        const auto& copies = mapped->components();
        r.reset(index < copies.size() ? dynamic_cast<C*>(copies[index].get()) : nullptr);
    }
};

template <>
struct FieldTraits<Template> {
    static constexpr const char* name = "template";
    static std::string read(Template& out, const nlohmann::json& v, FieldContext& ctx);
    static nlohmann::json write(const Template& t) {
        const Object* o = t.get();
        return o ? nlohmann::json(o->name()) : nlohmann::json(nullptr);
    }
};

template <typename E>
struct FieldTraits<std::vector<E>> {
    static constexpr const char* name = "list";
    static std::string read(std::vector<E>& out, const nlohmann::json& v, FieldContext& ctx) {
        if (!v.is_array()) return field_detail::expect("a list", v);
        std::vector<E> items(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (std::string e = FieldTraits<E>::read(items[i], v[i], ctx); !e.empty())
                return "item " + std::to_string(i) + ": " + e;
        }
        out = std::move(items);
        return {};
    }
    static nlohmann::json write(const std::vector<E>& items) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& item : items) a.push_back(FieldTraits<E>::write(item));
        return a;
    }
    static void remap(std::vector<E>& items, const RemapFn& fn) {
        if constexpr (requires(E & e) { FieldTraits<E>::remap(e, fn); })
            for (auto& item : items) FieldTraits<E>::remap(item, fn);
    }
};

// ---- the registry -----------------------------------------------------------------------------

template <typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    // `C` is T or one of its bases: a component made with ComponentOf<Derived, Base> registers the
    // fields and operations it inherits under its own name.
    template <typename V, typename C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& field(std::string name, V C::*member) {
        using Traits = FieldTraits<V>;
        FieldInfo f;
        f.name = std::move(name);
        f.type_name = Traits::name;
        f.set = [member](Component& c, const nlohmann::json& v, FieldContext& ctx) {
            return Traits::read(static_cast<T&>(c).*member, v, ctx);
        };
        f.get = [member](const Component& c) { return Traits::write(static_cast<const T&>(c).*member); };
        if constexpr (requires(V & value, const RemapFn& fn) { Traits::remap(value, fn); }) {
            f.remap = [member](Component& c, const RemapFn& fn) { Traits::remap(static_cast<T&>(c).*member, fn); };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field read and written through the component's own getter and setter, so a value set while
    // the component runs reaches whatever the component keeps in step with it, and a refused value is
    // reported as the setter reports it.
    template <typename Owner, typename Get, typename V>
        requires std::is_base_of_v<Owner, T>
    ClassBuilder& property(std::string name, Get (Owner::*get)() const, void (Owner::*set)(V)) {
        using Value = std::remove_cvref_t<V>;
        using Traits = FieldTraits<Value>;
        FieldInfo f;
        f.name = std::move(name);
        f.type_name = Traits::name;
        f.set = [set](Component& c, const nlohmann::json& v, FieldContext& ctx) {
            Value value{};
            if (std::string e = Traits::read(value, v, ctx); !e.empty()) return e;
            (static_cast<T&>(c).*set)(value);
            return std::string();
        };
        f.get = [get](const Component& c) { return Traits::write(Value((static_cast<const T&>(c).*get)())); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field with its own reading rules (for values that are not plain data).
    ClassBuilder& custom_field(FieldInfo f) {
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <typename C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)()) {
        return add_op(std::move(name), ArgKind::none, [fn](T& t, const OpArg&) { (t.*fn)(); });
    }
    template <typename C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)(int)) {
        return add_op(std::move(name), ArgKind::integer, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<int>(a)); });
    }
    template <typename C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)(float)) {
        return add_op(std::move(name), ArgKind::real, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<float>(a)); });
    }
    template <typename C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)(bool)) {
        return add_op(std::move(name), ArgKind::boolean, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<bool>(a)); });
    }
    template <typename C>
        requires std::is_base_of_v<C, T>
    ClassBuilder& op(std::string name, void (C::*fn)(const std::string&)) {
        return add_op(std::move(name), ArgKind::text,
                      [fn](T& t, const OpArg& a) { (t.*fn)(std::get<std::string>(a)); });
    }

private:
    ClassBuilder& add_op(std::string name, ArgKind kind, std::function<void(T&, const OpArg&)> call) {
        OperationInfo o;
        o.name = std::move(name);
        o.arg = kind;
        o.call = [call = std::move(call)](Component& c, const OpArg& a) { call(static_cast<T&>(c), a); };
        info_.operations.push_back(std::move(o));
        return *this;
    }
    ClassInfo& info_;
};

class Registry {
public:
    static Registry& global();

    // Registering a name twice replaces the first entry, so test stand-ins can take a real name.
    template <typename T>
    ClassBuilder<T> add(std::string name) {
        auto info = std::make_unique<ClassInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        if constexpr (std::is_default_constructible_v<T>) info->create = [] { return std::make_unique<T>(); };
        ClassInfo& ref = insert(std::move(info));
        return ClassBuilder<T>(ref);
    }

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    std::vector<const ClassInfo*> classes() const;

    // Calls `operation` of `component` with `arg` after checking the name and the argument's type.
    // Returns false, with an error line, when the call cannot be made.
    static bool call(Component& component, std::string_view operation, const OpArg& arg = {});

private:
    ClassInfo& insert(std::unique_ptr<ClassInfo> info);
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> by_name_;
    std::map<std::type_index, ClassInfo*> by_type_;
};

}  // namespace ho
