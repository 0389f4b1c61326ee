/*
 * Turns text and JSON into typed values and back, and finds classes, fields and operations by name
 * so they can be set or called at run time. The JSON readers return an empty string on success and
 * otherwise a message for the caller to report, while a call that cannot be made is logged here
 * and gives false. Class entries are owned by the name map and indexed by type through plain
 * pointers, so the two maps have to change together.
 */
#include "platform/core/registry.h"

#include "platform/core/log.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ho {

const char* to_string(ArgKind kind) {
    switch (kind) {
        case ArgKind::none: return "no argument";
        case ArgKind::integer: return "an int";
        case ArgKind::real: return "a float";
        case ArgKind::boolean: return "a bool";
        case ArgKind::text: return "a text";
    }
    return "no argument";
}

// Numbers must use up the whole text: "12" gives 12, but "12x" stops at the x and is refused, as
// is a number too large for its type. An empty result means refusal, which differs from an OpArg
// holding nothing, the valid answer for an operation without an argument.
std::optional<OpArg> parse_op_arg(ArgKind kind, std::string_view text) {
    switch (kind) {
        case ArgKind::none:
            if (text.empty()) return OpArg{};
            return std::nullopt;
        case ArgKind::integer: {
            int value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
            return OpArg{value};
        }
        case ArgKind::real: {
            float value = 0.0f;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // from_chars accepts "inf" and "nan" as floats, so they are turned away separately.
            if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
                return std::nullopt;
            return OpArg{value};
        }
        case ArgKind::boolean:
            if (text == "true" || text == "1") return OpArg{true};
            if (text == "false" || text == "0") return OpArg{false};
            return std::nullopt;
        // Taken as it is, so an empty text is a valid argument here.
        case ArgKind::text: return OpArg{std::string(text)};
    }
    return std::nullopt;
}

std::string op_arg_text(const OpArg& arg) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int v) const { return std::to_string(v); }
        std::string operator()(float v) const { return fmt::format("{}", v); }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, arg);
}

// The first match in registration order wins. The pointer leads into the vector, so adding another
// field may invalidate it.
const FieldInfo* ClassInfo::field(std::string_view field_name) const {
    for (const auto& f : fields)
        if (f.name == field_name) return &f;
    return nullptr;
}

const OperationInfo* ClassInfo::operation(std::string_view operation_name) const {
    for (const auto& o : operations)
        if (o.name == operation_name) return &o;
    return nullptr;
}

namespace field_detail {

std::string expect(const char* what, const nlohmann::json& value) {
    return fmt::format("expected {}, found {}", what, value.dump());
}

// `out` must have room for n floats; the length is checked before the first write. The messages
// cover n from 2 to 4.
std::string read_vec(float* out, int n, const nlohmann::json& value) {
    if (!value.is_array() || value.size() != static_cast<std::size_t>(n))
        return expect(n == 2 ? "a list of 2 numbers" : n == 3 ? "a list of 3 numbers" : "a list of 4 numbers", value);
    for (int i = 0; i < n; ++i) {
        if (!value[i].is_number()) return expect("numbers only", value);
        out[i] = value[i].get<float>();
    }
    return {};
}

// A JSON null clears the reference and counts as success. On an error `out` keeps its earlier
// target.
std::string read_object_ref(Ref<Object>& out, const nlohmann::json& value, FieldContext& ctx) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!value.is_string()) return expect("the path of an object", value);
    const auto& path = value.get_ref<const std::string&>();
    Object* target = ctx.object_at(path);
    if (!target) return "no object at path '" + path + "'";
    out.reset(target);
    return {};
}

// An empty reference is written as null, which read_object_ref takes back as a cleared one.
nlohmann::json object_ref_json(const Object* o) {
    return o ? nlohmann::json(o->path()) : nlohmann::json(nullptr);
}

}  // namespace field_detail

std::string FieldTraits<int>::read(int& out, const nlohmann::json& v, FieldContext&) {
    if (!v.is_number_integer()) return field_detail::expect("a whole number", v);
    // Read wide so the range can be tested before narrowing: 3000000000 is refused instead of
    // wrapping to a negative int.
    auto wide = v.get<long long>();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return field_detail::expect("a whole number that fits 32 bits", v);
    out = static_cast<int>(wide);
    return {};
}

// Follows the rules of read_object_ref, but looks the target up by template name instead of by
// path.
std::string FieldTraits<Template>::read(Template& out, const nlohmann::json& v, FieldContext& ctx) {
    if (v.is_null()) {
        out.prototype.reset();
        return {};
    }
    if (!v.is_string()) return field_detail::expect("the name of a template", v);
    const auto& name = v.get_ref<const std::string&>();
    Object* prototype = ctx.template_named(name);
    if (!prototype) return "no template named '" + name + "'";
    out.prototype.reset(prototype);
    return {};
}

Registry& Registry::global() {
    // Built on the first call, so classes can be registered during static initialisation, whatever
    // order the source files are initialised in.
    static Registry registry;
    return registry;
}

ClassInfo& Registry::insert(std::unique_ptr<ClassInfo> info) {
    // Taken before the move below; the entry stays at the same heap address, so the reference and
    // the type map's pointer remain good.
    ClassInfo& ref = *info;
    auto existing = by_name_.find(ref.name);
    // Must come first: the old entry is destroyed when its name is reassigned, which would leave
    // the type map dangling. Erasing after the insert would also drop the new pointer when both
    // entries have the same type.
    if (existing != by_name_.end()) by_type_.erase(existing->second->type);
    by_type_[ref.type] = &ref;
    by_name_[ref.name] = std::move(info);
    return ref;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

// Listed in name order, since the map is sorted by name. A pointer is good until its name is
// registered again.
std::vector<const ClassInfo*> Registry::classes() const {
    std::vector<const ClassInfo*> out;
    for (const auto& [name, info] : by_name_) out.push_back(info.get());
    return out;
}

bool Registry::call(Component& component, std::string_view operation, const OpArg& arg) {
    const ClassInfo* info = component.class_info();
    if (!info) {
        log_error("cannot call '{}': the component on '{}' is of an unregistered class", operation,
                  component.object().path());
        return false;
    }
    const OperationInfo* op = info->operation(operation);
    if (!op) {
        log_error("{} has no operation '{}' (on '{}')", info->name, operation, component.object().path());
        return false;
    }
    // Converted in a copy, so the message below can show the argument as the caller gave it.
    OpArg converted = arg;
    // An int written where a float is taken is the same number; nothing else converts.
    if (op->arg == ArgKind::real && std::holds_alternative<int>(arg))
        converted = static_cast<float>(std::get<int>(arg));
    // The kind must match exactly here, because the stored call unpacks the variant with std::get,
    // which throws on a different type.
    bool fits = (op->arg == ArgKind::none && std::holds_alternative<std::monostate>(converted)) ||
                (op->arg == ArgKind::integer && std::holds_alternative<int>(converted)) ||
                (op->arg == ArgKind::real && std::holds_alternative<float>(converted)) ||
                (op->arg == ArgKind::boolean && std::holds_alternative<bool>(converted)) ||
                (op->arg == ArgKind::text && std::holds_alternative<std::string>(converted));
    if (!fits) {
        log_error("{}.{} takes {}, not '{}'", info->name, operation, to_string(op->arg), op_arg_text(arg));
        return false;
    }
    op->call(component, converted);
    // True says only that the operation was run, as operations return nothing.
    return true;
}

}  // namespace ho
