/*
 * Builds the FieldInfo for an enum member from a list of value and name pairs. Reading matches a
 * name exactly, case included, and writes the member only on a match; anything else leaves it
 * alone and returns a message with the choices. Writing gives the name, or null for a value
 * outside the list.
 */
#pragma once
// A scene-file field for an enum, written as one of its names ("center", "vertical").

#include "platform/core/registry.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ho::ui_detail {

template <typename C, typename E>
FieldInfo enum_field(std::string name, E C::*member, std::initializer_list<std::pair<E, const char*>> names) {
    // The lambdas outlive the initializer list, so they hold their own copy.
    std::vector<std::pair<E, std::string>> table;
    for (const auto& [value, text] : names) table.emplace_back(value, text);
    FieldInfo f;
    f.name = std::move(name);
    f.type_name = "enum";
    f.set = [member, table](Component& c, const nlohmann::json& v, FieldContext&) -> std::string {
        std::string choices;
        for (const auto& [value, text] : table) choices += (choices.empty() ? "" : ", ") + text;
        if (!v.is_string()) return "expected one of " + choices + ", not " + v.dump();
        for (const auto& [value, text] : table)
            if (v.get_ref<const std::string&>() == text) {
                static_cast<C&>(c).*member = value;
                return {};
            }
        return "expected one of " + choices + ", not " + v.dump();
    };
    f.get = [member, table](const Component& c) {
        for (const auto& [value, text] : table)
            if (static_cast<const C&>(c).*member == value) return nlohmann::json(text);
        return nlohmann::json(nullptr);
    };
    return f;
}

}  // namespace ho::ui_detail
