/*
 * Reads a button's bindings from the scene file, calls them on a click and picks the tint for the
 * button's state. A binding is checked against the registry while it is read, so an unknown class,
 * operation or argument fails there with a message, while the target's component is looked up by
 * name at each click. The bindings can also be searched by class, operation and argument text,
 * which finds a clickable button by what it does.
 */
#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace ho {
namespace {

// Compares the name in each component's own class info, so the name of a base class does not
// match. The first match wins when an object carries several.
Component* find_component_of_class(Object& object, std::string_view class_name) {
    for (const auto& c : object.components()) {
        const ClassInfo* info = c->class_info();
        if (info && info->name == class_name) return c.get();
    }
    return nullptr;
}

std::string read_binding(ButtonBinding& out, const nlohmann::json& v, FieldContext& ctx) {
    if (!v.is_object()) return field_detail::expect("an object with \"target\" and \"call\"", v);
    auto call = v.find("call");
    if (call == v.end() || !call->is_string()) return "a binding needs \"call\": \"Class.operation\"";
    const std::string& text = call->get_ref<const std::string&>();
    std::size_t dot = text.find('.');
    // The first dot splits the text, and both sides must be non-empty: ".click" has its dot at 0,
    // and in "Button." dot + 1 equals the size 7, so both are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        return "\"call\" must read Class.operation, not '" + text + "'";
    out.class_name = text.substr(0, dot);
    out.operation = text.substr(dot + 1);

    const ClassInfo* info = Registry::global().find(out.class_name);
    if (!info) return "no component class '" + out.class_name + "'";
    const OperationInfo* op = info->operation(out.operation);
    if (!op) return out.class_name + " has no operation '" + out.operation + "'";

    auto target = v.find("target");
    if (target == v.end()) return "a binding needs \"target\": the path of the object";
    if (std::string e = field_detail::read_object_ref(out.target, *target, ctx); !e.empty()) return e;
    if (!out.target) return "a binding's target cannot be null";

    auto arg = v.find("arg");
    // A missing arg and a null one mean the same, and are accepted only for an operation that
    // takes none.
    if (arg == v.end() || arg->is_null()) {
        if (op->arg != ArgKind::none) return text + " takes " + to_string(op->arg);
        out.arg = {};
        return {};
    }
    // A string is taken bare and other JSON as its dump, so 1 and "1" both reach parse_op_arg as
    // the text 1.
    std::string arg_text = arg->is_string() ? arg->get<std::string>() : arg->dump();
    auto parsed = parse_op_arg(op->arg, arg_text);
    if (!parsed) return text + " takes " + to_string(op->arg) + ", not " + arg->dump();
    out.arg = *parsed;
    return {};
}

nlohmann::json write_binding(const ButtonBinding& b) {
    nlohmann::json j = {{"target", field_detail::object_ref_json(b.target.get())},
                        {"call", b.class_name + "." + b.operation}};
    // No argument is written as no key, which read_binding takes back as none; others are written
    // as text, which it parses by the operation's kind.
    if (!std::holds_alternative<std::monostate>(b.arg)) j["arg"] = op_arg_text(b.arg);
    return j;
}

}  // namespace

void Button::late_update() {
    if (Object* badge = disabled_badge.get()) badge->set_active(!interactable);
}

void Button::click() {
    if (!clickable()) return;
    // Bindings are copied: an operation may change this button's list (a scene load, a panel swap).
    std::vector<ButtonBinding> bindings = on_click;
    for (const auto& b : bindings) {
        // Looked up when its turn comes, so a target that is gone by then is reported and the
        // later bindings still run.
        Object* target = b.target.get();
        if (!target) {
            log_error("button '{}': the target of {}.{} is gone", object().path(), b.class_name, b.operation);
            continue;
        }
        Component* component = find_component_of_class(*target, b.class_name);
        if (!component) {
            log_error("button '{}': '{}' has no {} component", object().path(), target->path(), b.class_name);
            continue;
        }
        Registry::call(*component, b.operation, b.arg);
    }
}

vec4 Button::tint() const {
    if (!clickable()) return disabled_tint;
    return pressed() ? pressed_tint : vec4(1.0f);
}

bool Button::bound_to(std::string_view class_name, std::string_view operation,
                      const std::optional<std::string>& arg_text) const {
    for (const auto& b : on_click) {
        if (b.class_name != class_name || b.operation != operation) continue;
        // Without arg_text a binding matches whatever its argument; with it the texts must be
        // equal.
        if (!arg_text || op_arg_text(b.arg) == *arg_text) return true;
    }
    return false;
}

Button* find_bound_button(World& world, std::string_view class_name, std::string_view operation,
                          const std::optional<std::string>& arg_text) {
    for (Button* b : world.find_objects_of_type<Button>())
        if (b->clickable() && b->bound_to(class_name, operation, arg_text)) return b;
    return nullptr;
}

void register_button(Registry& registry) {
    FieldInfo bindings;
    bindings.name = "on_click";
    bindings.type_name = "bindings";
    bindings.set = [](Component& c, const nlohmann::json& v, FieldContext& ctx) -> std::string {
        if (!v.is_array()) return field_detail::expect("a list of bindings", v);
        // Filled apart from on_click and moved in only once every entry has been read, so an error
        // leaves the old list whole. The index in the message counts from 0.
        std::vector<ButtonBinding> list(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::string e = read_binding(list[i], v[i], ctx); !e.empty()) return "binding " + std::to_string(i) + ": " + e;
        static_cast<Button&>(c).on_click = std::move(list);
        return {};
    };
    bindings.get = [](const Component& c) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& b : static_cast<const Button&>(c).on_click) a.push_back(write_binding(b));
        return a;
    };
    bindings.remap = [](Component& c, const RemapFn& fn) {
        for (auto& b : static_cast<Button&>(c).on_click)
            if (Object* o = b.target.get()) b.target.reset(fn(o));
    };
    registry.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("pressed_tint", &Button::pressed_tint)
        .field("disabled_tint", &Button::disabled_tint)
        .field("disabled_badge", &Button::disabled_badge)
        .custom_field(std::move(bindings))
        .op("click", &Button::click);
}

}  // namespace ho
