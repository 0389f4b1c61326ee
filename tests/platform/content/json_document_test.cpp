// The line-keeping JSON reader: values, positions, broken text and hostile input.

#include "platform/content/json_document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using ho::JsonDocument;
using ho::JsonError;
using nlohmann::json;

// For texts that must be valid. An error is recorded with its position, and the caller gets a
// document holding null, so the test runs on and its own checks fail as well.
JsonDocument parsed(std::string_view text) {
    auto result = JsonDocument::parse(text);
    if (auto* e = std::get_if<JsonError>(&result)) {
        ADD_FAILURE() << "unexpected error at " << e->line << ":" << e->column << ": " << e->what;
        return std::get<JsonDocument>(JsonDocument::parse("null"));
    }
    return std::move(std::get<JsonDocument>(result));
}

// Nothing returned means that the text was accepted.
std::optional<JsonError> error_of(std::string_view text) {
    auto result = JsonDocument::parse(text);
    if (auto* e = std::get_if<JsonError>(&result)) return *e;
    return std::nullopt;
}

TEST(ContentJson, ReadsValuesAsNlohmannWould) {
    const char* cases[] = {
        R"({"a": [1, -2, 3.5, -0.25e2, 1E3, 0], "b": {"c": null, "d": true, "e": false}, "f": ""})",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4e2d", "\ud83d\ude00", "plain é 中 😀"])",
        R"(  {"nested": [[[]], {}, [{}]]}  )",
        "42",
        "\"top-level text\"",
    };
    // Between them the texts cover each short escape, a surrogate pair, raw UTF-8, empty
    // containers, outer spaces and values that stand alone at the top.
    for (const char* text : cases) EXPECT_EQ(parsed(text).root(), json::parse(text)) << text;
}

TEST(ContentJson, KeepsIntegersAndRealsApart) {
    // The third and fourth numbers are the ends of the signed 64-bit range. The last is 2 to the
    // power 64, which a double holds exactly, so the comparison below can be strict.
    auto doc = parsed(R"([7, 7.0, 9223372036854775807, -9223372036854775808, 18446744073709551616])");
    const json& v = doc.root();
    EXPECT_TRUE(v[0].is_number_integer());
    EXPECT_TRUE(v[1].is_number_float());
    EXPECT_EQ(v[2].get<std::int64_t>(), INT64_MAX);
    EXPECT_EQ(v[3].get<std::int64_t>(), INT64_MIN);
    // Past 64 bits a whole number can only be approximate.
    EXPECT_TRUE(v[4].is_number_float());
    EXPECT_DOUBLE_EQ(v[4].get<double>(), 18446744073709551616.0);
}

TEST(ContentJson, RemembersWhereObjectsKeysAndItemsStart) {
    const char* text =
        "{\n"                        // 1
        "  \"name\": \"Canvas\",\n"  // 2
        "  \"children\": [\n"        // 3
        "    {\"name\": \"Play\"},\n"  // 4
        "\n"                         // 5
        "    {\n"                    // 6
        "      \"name\": \"Quit\"\n"  // 7
        "    }\n"                    // 8
        "  ],\n"                     // 9
        "  \"empty\": {}\n"          // 10
        "}\n";
    auto doc = parsed(text);
    const json& root = doc.root();
    EXPECT_EQ(doc.line_of(root), 1);
    EXPECT_EQ(doc.key_line(root, "name"), 2);
    EXPECT_EQ(doc.key_line(root, "children"), 3);
    const json& children = root["children"];
    EXPECT_EQ(doc.line_of(children), 3);
    EXPECT_EQ(doc.item_line(children, 0), 4);
    EXPECT_EQ(doc.item_line(children, 1), 6);
    EXPECT_EQ(doc.line_of(children[1]), 6);
    EXPECT_EQ(doc.key_line(children[1], "name"), 7);
    EXPECT_EQ(doc.line_of(root["empty"]), 10);

    // Keys come back in the text's order, not nlohmann's sorted one.
    std::vector<std::string> keys;
    for (const auto& m : doc.members(root)) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "children", "empty"}));

    // A key that is not there falls back to its object's line; values the document did not read
    // are unknown.
    EXPECT_EQ(doc.key_line(children[1], "tag"), 6);
    // The copy is equal in content but is another value, so it has no position. A string has none
    // either, even when it was read from the text: key_line on its object gives its place.
    json copy = root["children"];
    EXPECT_EQ(doc.line_of(copy), 0);
    EXPECT_EQ(doc.line_of(root["name"]), 0);
}

// Lines are looked up by the value itself, so two moves in a row must not separate the values from
// their positions.
TEST(ContentJson, PositionsSurviveMovingTheDocument) {
    auto result = JsonDocument::parse("[\n{\"a\": 1}]");
    JsonDocument doc = std::move(std::get<JsonDocument>(result));
    JsonDocument moved = std::move(doc);
    EXPECT_EQ(moved.line_of(moved.root()[0]), 2);
}

// Line and column count from 1, and fragment is a part of the message that must appear.
struct BrokenCase {
    const char* text;
    int line;
    int column;
    const char* fragment;
};

TEST(ContentJson, BrokenTextNamesLineAndColumn) {
    // The column is where the reader could not go on. In the third case the 2 stands at column 7,
    // where a colon was due. A text that breaks off gives the place after its last character, so
    // "[1, 2" with five characters gives 6. A bad escape is reported at its backslash, a number
    // out of range at its first digit, and a repeated key at its second appearance.
    const BrokenCase cases[] = {
        {"", 1, 1, "empty"},
        {"   \n  ", 2, 3, "empty"},
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", 3, 7, "':'"},
        {"{\"a\": 1,}", 1, 9, "key in double quotes"},
        {"[1, 2", 1, 6, "end of the text"},
        {"[1 2]", 1, 4, "',' or ']'"},
        {"{\"a\": tru}", 1, 7, "expected a value"},
        {"{\"a\": 01}", 1, 7, "start with 0"},
        {"[-]", 1, 3, "digit after '-'"},
        {"[1.]", 1, 4, "decimal point"},
        {"[1e+]", 1, 5, "exponent"},
        {"[1e999]", 1, 2, "out of range"},
        {"[NaN]", 1, 2, "expected a value"},
        {"{\"a\": 1} x", 1, 10, "end of the text"},
        {"{'a': 1}", 1, 2, "double quotes"},
        {"[\"tab\there\"]", 1, 6, "control character"},
        {"[\"line\nbreak\"]", 1, 7, "control character"},
        {"[\"\\x\"]", 1, 3, "unknown escape"},
        {"[\"\\u12G4\"]", 1, 3, "four hex digits"},
        {"[\"\\udc00\"]", 1, 3, "lone low surrogate"},
        {"[\"\\ud800x\"]", 1, 3, "high surrogate"},
        {"[\"\\ud800\\u0041\"]", 1, 3, "high surrogate"},
        {"[\"\xC3\"]", 1, 3, "not UTF-8"},
        {"[\"\xC0\xAF\"]", 1, 3, "not UTF-8"},          // overlong '/'
        {"[\"\xED\xA0\x80\"]", 1, 3, "not UTF-8"},      // an encoded surrogate
        {"[\"\xF4\x90\x80\x80\"]", 1, 3, "not UTF-8"},  // past U+10FFFF
        {"[\"é\", x]", 1, 7, "expected a value"},       // columns count characters, not bytes
        {"{\"a\": 1,\n \"a\": 2}", 2, 2, "appears twice"},
        {"[\"open", 1, 7, "ends inside a string"},
    };
    for (const auto& c : cases) {
        auto e = error_of(c.text);
        // Must stop the test here, as the next lines read the error.
        ASSERT_TRUE(e) << "accepted: " << c.text;
        EXPECT_EQ(e->line, c.line) << c.text << ": " << e->what;
        EXPECT_EQ(e->column, c.column) << c.text << ": " << e->what;
        EXPECT_NE(e->what.find(c.fragment), std::string::npos) << c.text << " said: " << e->what;
    }
}

TEST(ContentJson, SkipsAByteOrderMark) {
    EXPECT_EQ(parsed("\xEF\xBB\xBF{\"a\": 1}").root(), json({{"a", 1}}));
}

TEST(ContentJson, RefusesNestingPastTheLimitWithoutExhaustingTheStack) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit itself is still accepted and one level more is not. With a depth of 2 the helper
    // gives "[[]]".
    EXPECT_FALSE(error_of(nested(JsonDocument::max_depth)));
    auto e = error_of(nested(JsonDocument::max_depth + 1));
    ASSERT_TRUE(e);
    EXPECT_NE(e->what.find("nested deeper"), std::string::npos);
    // A million open brackets must end in an ordinary error. A reader that recursed for each of
    // them would run out of stack first. The objects below test the same through the other kind of
    // nesting.
    EXPECT_TRUE(error_of(std::string(1'000'000, '[')));
    std::string objects;
    for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
    EXPECT_TRUE(error_of(objects));
}

// Mutations of a valid text, judged against nlohmann's own strict parser: both must agree on what
// is JSON and, where it is, on the value. Two things only this reader refuses are left out: a key
// written twice and a number out of range.
TEST(ContentJson, AgreesWithNlohmannOnMutatedText) {
    const std::string seed =
        R"({"objects": [{"name": "Canvas", "layer": 5, "position": [0, -1.5, 2e1],)"
        R"( "children": [{"name": "Play \u00e9", "active": false, "tag": null}]}], "x": "a\"b\\c"})";
    // Besides JSON's own characters there is a control character and the two bytes of one accented
    // letter, so edits can make both whole and broken UTF-8.
    const std::string alphabet = "{}[]\",:.-+eE0123456789 \n\\utrfalsn\x01\xC3\xA9";
    // A fixed seed and plain remainders give the same texts on each run, so a failure can be
    // repeated.
    std::mt19937 random(20240611);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        int edits = 1 + static_cast<int>(random() % 3);
        // Cutting at position 0 leaves an empty text, and the remainder by its size would then
        // divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = random() % text.size();
            switch (random() % 4) {
                case 0: text.erase(at, 1); break;
                case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
                case 2: text[at] = alphabet[random() % alphabet.size()]; break;
                case 3: text.resize(at); break;
            }
        }
        auto mine = JsonDocument::parse(text);
        bool theirs = json::accept(text);
        if (auto* e = std::get_if<JsonError>(&mine)) {
            // The two exceptions are recognised by words in the message, so rewording those
            // messages affects this test.
            if (e->what.find("twice") != std::string::npos || e->what.find("out of range") != std::string::npos) continue;
            EXPECT_FALSE(theirs) << "refused (" << e->what << "): " << text;
            EXPECT_GE(e->line, 1);
            EXPECT_GE(e->column, 1);
        } else {
            ++accepted;
            // Stops before json::parse, which throws on text it does not accept.
            ASSERT_TRUE(theirs) << "accepted: " << text;
            EXPECT_EQ(std::get<JsonDocument>(mine).root(), json::parse(text)) << text;
        }
    }
    EXPECT_GT(accepted, 100);  // the mutations did reach valid text too
}

TEST(ContentJson, RandomBytesNeverCrash) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 63 and the bytes may include zero. Either outcome is fine, but an
        // error must carry a line and a message.
        std::string text(random() % 64, '\0');
        for (char& c : text) c = static_cast<char>(random() % 256);
        auto result = JsonDocument::parse(text);
        if (auto* e = std::get_if<JsonError>(&result)) {
            EXPECT_GE(e->line, 1);
            EXPECT_FALSE(e->what.empty());
        }
    }
}

}  // namespace
