#pragma once
// Strict JSON read into nlohmann values, remembering the line where each object, list, key and list
// item starts, so that whoever reads authored data can say where a wrong value was written.
// nlohmann's own parser reports positions for broken text only.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ho {

struct JsonError {
    int line = 1;    // 1-based
    int column = 1;  // 1-based, counted in characters (not bytes) from the start of the line
    std::string what;
};

class JsonDocument {
public:
    // Deeper nesting is refused, so that no input can exhaust the stack.
    static constexpr int max_depth = 256;

    struct Member {
        std::string key;
        int line;
    };

    // Integers that fit 64 bits become integers, every other number a double. Keys may appear once
    // per object; a leading UTF-8 byte order mark is skipped.
    static std::variant<JsonDocument, JsonError> parse(std::string_view text);

    const nlohmann::json& root() const { return root_; }

    // Positions are known for the document's own values only, not for copies of them; anything
    // unknown gives 0 (or the container's line, for keys and items).
    int line_of(const nlohmann::json& object_or_list) const;
    int key_line(const nlohmann::json& object, std::string_view key) const;
    int item_line(const nlohmann::json& list, std::size_t index) const;
    // An object's keys in the order the text gives them (nlohmann's objects sort theirs), each with
    // its line; empty for anything else.
    const std::vector<Member>& members(const nlohmann::json& object) const;

private:
    friend class JsonParser;

    struct Node {
        int line = 0;
        std::vector<Member> members;  // objects
        std::vector<int> item_lines;  // lists
    };
    const Node* node(const nlohmann::json& value) const;

    nlohmann::json root_;
    // Keyed by the address of an object's or list's storage, which stays put when the value that
    // owns it is moved into its parent.
    std::unordered_map<const void*, Node> nodes_;
};

}  // namespace ho
