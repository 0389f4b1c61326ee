/*
 * Turns JSON text into a tree of nlohmann values, with a side table that tells on which line each
 * object, list, key and item stands. JsonDocument::parse runs a JsonParser over the text; its
 * readers share one cursor and one line count, build the tree and the table together, and stop at
 * the first fault, which comes back as a JsonError instead of a document. The lookup methods then
 * find a value's entry by the address of its object or array storage, so they must be given the
 * document's own values, not copies.
 */
#include "platform/content/json_document.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace ho {

using nlohmann::json;

// Recursive descent over the text. Each reader returns false after recording the first fault; the
// faults are rare, so the line and column are worked out only then.
class JsonParser {
public:
    JsonParser(std::string_view text, JsonDocument& document) : text_(text), document_(document) {}

    bool parse_document() {
        skip_byte_order_mark();
        skip_space();
        if (at_end()) return fail("the text is empty; expected a JSON value");
        // The root is level 1, and whatever an object or list holds is one level deeper, scalars
        // included.
        if (!read_value(document_.root_, 1)) return false;
        skip_space();
        if (!at_end()) return fail("expected the end of the text after the value, found " + describe_here());
        return true;
    }

    // Scans the text up to the fault, counting newlines and then, on the last line, characters
    // instead of bytes: the two bytes of an é move the column on by one.
    JsonError error() const {
        JsonError e;
        e.what = error_what_;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < error_pos_; ++i)
            if (text_[i] == '\n') {
                ++e.line;
                line_start = i + 1;
            }
        for (std::size_t i = line_start; i < error_pos_; ++i)
            if (!is_continuation_byte(static_cast<unsigned char>(text_[i]))) ++e.column;
        return e;
    }

private:
    static bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

    bool at_end() const { return pos_ >= text_.size(); }
    // The NUL given at the end matches no token, so readers can compare peek() without testing for
    // the end first.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    bool fail(std::string what) { return fail_at(pos_, std::move(what)); }
    // Callers return false straight away after this, so the first fault is the one kept. Clamping
    // the position to the text's size keeps the loops in error() within bounds.
    bool fail_at(std::size_t pos, std::string what) {
        error_pos_ = pos < text_.size() ? pos : text_.size();
        error_what_ = std::move(what);
        return false;
    }

    std::string describe_here() const {
        if (at_end()) return "the end of the text";
        auto c = static_cast<unsigned char>(text_[pos_]);
        // Only printable ASCII is quoted. The first byte of a longer UTF-8 character is shown as
        // hex, so that no broken character gets into the message.
        if (c >= 0x20 && c < 0x7F) return fmt::format("'{}'", static_cast<char>(c));
        return fmt::format("byte 0x{:02X}", c);
    }

    void skip_byte_order_mark() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    // Lines are counted nowhere else. That is enough because read_string refuses a raw newline and
    // no other token can hold one.
    void skip_space() {
        while (!at_end()) {
            char c = text_[pos_];
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    bool read_value(json& out, int depth) {
        // Bounds the recursion, as read_object and read_list call back here with depth + 1;
        // without it, deeply nested text could exhaust the stack.
        if (depth > JsonDocument::max_depth)
            return fail(fmt::format("values are nested deeper than {} levels", JsonDocument::max_depth));
        skip_space();
        switch (peek()) {
            case '{': return read_object(out, depth);
            case '[': return read_list(out, depth);
            case '"': {
                std::string text;
                if (!read_string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't': return read_word("true", json(true), out);
            case 'f': return read_word("false", json(false), out);
            case 'n': return read_word("null", json(nullptr), out);
            default: break;
        }
        char c = peek();
        if (c == '-' || (c >= '0' && c <= '9')) return read_number(out);
        return fail("expected a value, found " + describe_here());
    }

    // Looks only at the word's own letters: "truex" passes here, and the caller then fails on the
    // x, where it wants a comma, a closing bracket or the end.
    bool read_word(std::string_view word, json value, json& out) {
        if (text_.substr(pos_, word.size()) != word) return fail("expected a value, found " + describe_here());
        pos_ += word.size();
        out = std::move(value);
        return true;
    }

    bool read_object(json& out, int depth) {
        // Built before any member is read, so the node holds the line of the opening brace and not
        // of the closing one.
        JsonDocument::Node node{line_, {}, {}};
        ++pos_;  // '{'
        out = json::object();
        // This refers to the object's storage inside `out`, whose address is the key in nodes_.
        // Moving a json value hands that storage over, so the address stays right when the
        // finished value is moved into its parent.
        auto& members = out.get_ref<json::object_t&>();
        skip_space();
        if (peek() == '}') {
            ++pos_;
            document_.nodes_[&members] = std::move(node);
            return true;
        }
        while (true) {
            skip_space();
            // A comma leads back to this check, so a trailing one, as in {"a":1,}, fails on the
            // closing brace.
            if (peek() != '"') return fail("expected a key in double quotes, found " + describe_here());
            std::size_t key_pos = pos_;
            int key_line = line_;
            std::string key;
            if (!read_string(key)) return false;
            // Authored data with a key written twice has lost one of its values without a word.
            if (members.count(key)) return fail_at(key_pos, "the key \"" + key + "\" appears twice in one object");
            skip_space();
            if (peek() != ':') return fail("expected ':' after the key, found " + describe_here());
            ++pos_;
            json value;
            if (!read_value(value, depth + 1)) return false;
            // The key is copied here and moved from on the next line, so the two must stay in this
            // order. The node keeps keys as written in the text, while nlohmann's map sorts them.
            members.emplace(key, std::move(value));
            node.members.push_back({std::move(key), key_line});
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                break;
            }
            return fail("expected ',' or '}' after a member, found " + describe_here());
        }
        document_.nodes_[&members] = std::move(node);
        return true;
    }

    bool read_list(json& out, int depth) {
        JsonDocument::Node node{line_, {}, {}};
        ++pos_;  // '['
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        skip_space();
        if (peek() == ']') {
            ++pos_;
            document_.nodes_[&items] = std::move(node);
            return true;
        }
        while (true) {
            skip_space();
            // Noted after the space and before the value, so an item spread over several lines
            // gets the line it starts on.
            node.item_lines.push_back(line_);
            json value;
            // In [1,] the closing bracket arrives here after the comma and is refused, since it
            // starts no value.
            if (!read_value(value, depth + 1)) return false;
            items.push_back(std::move(value));
            skip_space();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                break;
            }
            return fail("expected ',' or ']' after a list item, found " + describe_here());
        }
        document_.nodes_[&items] = std::move(node);
        return true;
    }

    // Starts on the opening quote and stops just past the closing one, appending the decoded text
    // to `out`.
    bool read_string(std::string& out) {
        ++pos_;  // opening quote
        while (true) {
            std::size_t run = pos_;
            // Plain ASCII is gathered into a run and appended in one go. The run breaks at a
            // quote, a backslash, a control character or a non-ASCII byte, which are each handled
            // below.
            while (run < text_.size()) {
                auto c = static_cast<unsigned char>(text_[run]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++run;
            }
            out.append(text_.data() + pos_, run - pos_);
            pos_ = run;
            if (at_end()) return fail("the text ends inside a string");
            auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                if (!read_escape(out)) return false;
            } else if (c < 0x20) {
                return fail(fmt::format("control character 0x{:02X} inside a string; write it as an escape", c));
            } else if (!read_utf8_sequence(out)) {
                return false;
            }
        }
    }

    bool read_escape(std::string& out) {
        // Kept so that a bad escape is reported at its backslash, although pos_ has moved on by
        // then.
        std::size_t start = pos_;
        ++pos_;  // backslash
        if (at_end()) return fail("the text ends inside a string");
        char c = text_[pos_++];
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': return read_unicode_escape(start, out);
            default: return fail_at(start, "unknown escape in a string");
        }
    }

    // Reads four hex digits of either case, highest first: "00e9" gives 0xE9. pos_ moves only on
    // success.
    std::optional<std::uint32_t> read_hex4() {
        if (text_.size() - pos_ < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_ + i];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        pos_ += 4;
        return value;
    }

    // At the 'u' of "\uXXXX" (already passed); `start` is the backslash.
    bool read_unicode_escape(std::size_t start, std::string& out) {
        auto unit = read_hex4();
        if (!unit) return fail_at(start, "\\u must be followed by four hex digits");
        std::uint32_t code = *unit;
        // A low surrogate means something only as the second half of a pair, and the branch below
        // consumes it there.
        if (code >= 0xDC00 && code <= 0xDFFF) return fail_at(start, "a lone low surrogate in a \\u escape");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") return fail_at(start, "a high surrogate must be followed by \\u and a low one");
            pos_ += 2;
            auto low = read_hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return fail_at(start, "a high surrogate must be followed by \\u and a low one");
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        append_utf8(code, out);
        return true;
    }

    // Six bits go into each continuation byte and the rest into the lead: 0xE9 becomes C3 A9, and
    // 0x20AC becomes E2 82 AC.
    static void append_utf8(std::uint32_t code, std::string& out) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Well-formed UTF-8 only: no overlong forms, no encoded surrogates, nothing past U+10FFFF.
    // nlohmann's dump, which error texts use, throws on anything else.
    bool read_utf8_sequence(std::string& out) {
        auto lead = static_cast<unsigned char>(text_[pos_]);
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // A second byte below 0xA0 would be an overlong form of a code under 0x800.
            if (lead == 0xE0) low = 0xA0;
            // ED A0 and up would encode the surrogates from U+D800.
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return fail("a string holds bytes that are not UTF-8");
        }
        // Must come before the loop, which reads `length` bytes without checking for the end.
        if (text_.size() - pos_ < static_cast<std::size_t>(length)) return fail("a string holds bytes that are not UTF-8");
        for (int i = 1; i < length; ++i) {
            auto c = static_cast<unsigned char>(text_[pos_ + i]);
            bool fits = i == 1 ? (c >= low && c <= high) : is_continuation_byte(c);
            if (!fits) return fail("a string holds bytes that are not UTF-8");
        }
        out.append(text_.data() + pos_, static_cast<std::size_t>(length));
        pos_ += static_cast<std::size_t>(length);
        return true;
    }

    // Returns whether there was at least one digit, which the grammar asks for after a minus sign,
    // a point or an exponent.
    bool skip_digits() {
        std::size_t start = pos_;
        while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    // Walks the JSON grammar first and converts afterwards, so from_chars gets only text already
    // known to be a well-formed number.
    bool read_number(json& out) {
        std::size_t start = pos_;
        bool integral = true;
        if (peek() == '-') ++pos_;
        if (peek() == '0') {
            ++pos_;
            if (peek() >= '0' && peek() <= '9') return fail_at(start, "a number cannot start with 0 and go on with digits");
        } else if (!skip_digits()) {
            return fail("expected a digit after '-', found " + describe_here());
        }
        if (peek() == '.') {
            ++pos_;
            integral = false;
            if (!skip_digits()) return fail("expected a digit after the decimal point, found " + describe_here());
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            integral = false;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!skip_digits()) return fail("expected a digit in the exponent, found " + describe_here());
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // 12 stays an integer, while 1.0 and 1e2 become doubles. A whole number beyond 64 signed
        // bits, such as 9223372036854775808, falls through to the double below, which may round
        // its low digits.
        if (integral) {
            std::int64_t whole = 0;
            auto [end, ec] = std::from_chars(first, last, whole);
            if (ec == std::errc{} && end == last) {
                out = whole;
                return true;
            }
        }
        double real = 0.0;
        auto [end, ec] = std::from_chars(first, last, real);
        // Catches numbers too large for a double, such as 1e999.
        if (ec != std::errc{} || end != last || !std::isfinite(real))
            return fail_at(start, "the number " + std::string(first, last) + " is out of range");
        out = real;
        return true;
    }

    std::string_view text_;
    JsonDocument& document_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::size_t error_pos_ = 0;
    std::string error_what_;
};

std::variant<JsonDocument, JsonError> JsonDocument::parse(std::string_view text) {
    // nodes_ is keyed by storage addresses, so root_ has to be moved, not copied, on its way to
    // the caller; a copy would have new addresses and the lookups would miss.
    JsonDocument document;
    JsonParser parser(text, document);
    if (!parser.parse_document()) return parser.error();
    return document;
}

// Only objects and lists are in the table, so a scalar gives null, as does an object or list that
// this document did not parse.
const JsonDocument::Node* JsonDocument::node(const json& value) const {
    const void* storage = nullptr;
    if (value.is_object())
        storage = value.get_ptr<const json::object_t*>();
    else if (value.is_array())
        storage = value.get_ptr<const json::array_t*>();
    if (!storage) return nullptr;
    auto it = nodes_.find(storage);
    return it == nodes_.end() ? nullptr : &it->second;
}

// 0 stands for unknown, as real lines start at 1.
int JsonDocument::line_of(const json& object_or_list) const {
    const Node* n = node(object_or_list);
    return n ? n->line : 0;
}

// A key the object lacks gives the object's own line, so a message about a missing key can still
// point somewhere useful.
int JsonDocument::key_line(const json& object, std::string_view key) const {
    const Node* n = node(object);
    if (!n) return 0;
    for (const auto& m : n->members)
        if (m.key == key) return m.line;
    return n->line;
}

int JsonDocument::item_line(const json& list, std::size_t index) const {
    const Node* n = node(list);
    if (!n) return 0;
    // An index past the end falls back to the line of the opening bracket.
    return index < n->item_lines.size() ? n->item_lines[index] : n->line;
}

const std::vector<JsonDocument::Member>& JsonDocument::members(const json& object) const {
    // Shared empty list, so that a reference can be returned even when the value has no node.
    static const std::vector<Member> none;
    const Node* n = node(object);
    return n ? n->members : none;
}

}  // namespace ho
