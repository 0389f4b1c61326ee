// The registry's operations by name: a call goes through only with an argument of the operation's
// type; anything else is reported once and leaves the component as it was.

#include "core_test_support.h"

#include <limits>

using namespace core_test;
using ho::ArgKind;
using ho::OpArg;

namespace {

// Stays out of the registry on purpose: no test adds it, so it stands for a component whose
// class_info() is null and whose operations cannot be called by name.
class Unregistered : public ho::ComponentOf<Unregistered> {};

}  // namespace

// One call and the whole state expected after it. A refused row lists the counter's starting
// values (0, 0, 1.0, empty, false), so a call that is refused but still changes something fails
// the comparison.
struct OpCall {
    const char* name;
    const char* operation;
    OpArg arg;
    bool accepted;
    // What the counter reads as afterwards: bumps, total, factor, said, flag.
    int bumps;
    int total;
    float factor;
    const char* said;
    bool flag;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const OpCall& c, std::ostream* os) { *os << c.name; }

class RegistryCalls : public CoreTest, public ::testing::WithParamInterface<OpCall> {};

TEST_P(RegistryCalls, RunsOnlyWithTheRightArgument) {
    const OpCall& c = GetParam();
    Counter* counter = world.create_object("Board")->add_component<Counter>();
    EXPECT_EQ(ho::Registry::call(*counter, c.operation, c.arg), c.accepted);
    // A refusal has to log exactly one error and an accepted call none, so both a silent refusal
    // and a doubled report fail here.
    EXPECT_EQ(log.errors(), c.accepted ? 0u : 1u);
    EXPECT_EQ(counter->bumps, c.bumps);
    EXPECT_EQ(counter->total, c.total);
    EXPECT_FLOAT_EQ(counter->factor, c.factor);
    EXPECT_EQ(counter->said, c.said);
    EXPECT_EQ(counter->flag, c.flag);
}

// The one conversion allowed is int to float: Scale with 3 gives a factor of 3.0. The reverse is
// refused even for a whole number such as 2.0f, text is not parsed into a number, and bool and int
// do not stand in for each other. Operation names are case-sensitive. The row names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Core, RegistryCalls,
    ::testing::Values(OpCall{"no_argument", "Bump", OpArg{}, true, 1, 0, 1.0f, "", false},
                      OpCall{"int", "Add", OpArg{5}, true, 0, 5, 1.0f, "", false},
                      OpCall{"float", "Scale", OpArg{2.5f}, true, 0, 0, 2.5f, "", false},
                      OpCall{"int_for_float", "Scale", OpArg{3}, true, 0, 0, 3.0f, "", false},
                      OpCall{"text", "Say", OpArg{std::string("hi")}, true, 0, 0, 1.0f, "hi", false},
                      OpCall{"bool", "Toggle", OpArg{true}, true, 0, 0, 1.0f, "", true},
                      OpCall{"argument_for_none", "Bump", OpArg{1}, false, 0, 0, 1.0f, "", false},
                      OpCall{"none_for_int", "Add", OpArg{}, false, 0, 0, 1.0f, "", false},
                      OpCall{"float_for_int", "Add", OpArg{2.0f}, false, 0, 0, 1.0f, "", false},
                      OpCall{"text_for_int", "Add", OpArg{std::string("5")}, false, 0, 0, 1.0f, "", false},
                      OpCall{"bool_for_float", "Scale", OpArg{true}, false, 0, 0, 1.0f, "", false},
                      OpCall{"int_for_bool", "Toggle", OpArg{1}, false, 0, 0, 1.0f, "", false},
                      OpCall{"int_for_text", "Say", OpArg{7}, false, 0, 0, 1.0f, "", false},
                      OpCall{"unknown_operation", "Explode", OpArg{}, false, 0, 0, 1.0f, "", false},
                      OpCall{"wrong_case", "bump", OpArg{}, false, 0, 0, 1.0f, "", false},
                      OpCall{"empty_name", "", OpArg{}, false, 0, 0, 1.0f, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs without the fixture, so it registers the test classes and makes its own log capture and
// world.
TEST(RegistryMessages, NameWhatWasWrong) {
    ho::Log::set_echo(false);
    register_test_classes();
    ho::LogCapture log;
    ho::World world;
    ho::Object* board = world.create_object("Board");
    Counter* counter = board->add_component<Counter>();
    Unregistered* stranger = board->add_component<Unregistered>();

    EXPECT_FALSE(ho::Registry::call(*counter, "Add", OpArg{std::string("five")}));
    EXPECT_TRUE(log.contains("CoreTestCounter.Add takes an int, not 'five'"));
    EXPECT_FALSE(ho::Registry::call(*counter, "Explode"));
    EXPECT_TRUE(log.contains("CoreTestCounter has no operation 'Explode' (on 'Board')"));
    // The component has no class entry, so the call fails on that before any operation name could
    // be matched.
    EXPECT_FALSE(ho::Registry::call(*stranger, "Bump"));
    EXPECT_TRUE(log.contains("unregistered class"));
    // Three refused calls, one error each.
    EXPECT_EQ(log.errors(), 3u);
    // Compares pointers: the component must refer to the same entry that the global registry finds
    // by name, not to an equal copy.
    EXPECT_EQ(counter->class_info(), ho::Registry::global().find("CoreTestCounter"));
    EXPECT_EQ(stranger->class_info(), nullptr);
    // Echo is set through a static call and outlives this test, so it is put back for the tests
    // that follow.
    ho::Log::set_echo(true);
}

// An empty `expected` means that the text must be refused for that kind.
struct ParseCase {
    ArgKind kind;
    const char* text;
    std::optional<OpArg> expected;
};

TEST(RegistryArguments, TextIsReadOnlyWhenItFitsTheKind) {
    // The whole text has to match: "4x" and "1.5" are not cut down to 4 and 1. Range counts too,
    // as 99999999999 is beyond a 32-bit int and 1e60 beyond the largest float, about 3.4e38. Empty
    // text is valid for none and for text, but is not read as zero for a number.
    const std::vector<ParseCase> cases = {
        {ArgKind::none, "", OpArg{}},
        {ArgKind::none, "1", std::nullopt},
        {ArgKind::integer, "42", OpArg{42}},
        {ArgKind::integer, "-7", OpArg{-7}},
        {ArgKind::integer, "", std::nullopt},
        {ArgKind::integer, "4x", std::nullopt},
        {ArgKind::integer, "1.5", std::nullopt},
        {ArgKind::integer, "99999999999", std::nullopt},
        {ArgKind::real, "0.25", OpArg{0.25f}},
        {ArgKind::real, "3", OpArg{3.0f}},
        {ArgKind::real, "nan", std::nullopt},
        {ArgKind::real, "inf", std::nullopt},
        {ArgKind::real, "1e60", std::nullopt},
        {ArgKind::real, "", std::nullopt},
        {ArgKind::boolean, "true", OpArg{true}},
        {ArgKind::boolean, "0", OpArg{false}},
        {ArgKind::boolean, "yes", std::nullopt},
        {ArgKind::text, "acorn", OpArg{std::string("acorn")}},
        {ArgKind::text, "", OpArg{std::string()}},
    };
    for (const auto& c : cases) {
        // Adds the kind and the text to a failure message, since all rows share one assertion.
        SCOPED_TRACE(std::string(ho::to_string(c.kind)) + " from '" + c.text + "'");
        EXPECT_EQ(ho::parse_op_arg(c.kind, c.text), c.expected);
    }
}

TEST(RegistryFields, FieldsAreSetByNameWithTypeChecks) {
    register_test_classes();
    const ho::ClassInfo* info = ho::Registry::global().find("CoreTestCounter");
    ASSERT_NE(info, nullptr);
    const ho::FieldInfo* total = info->field("total");
    ASSERT_NE(total, nullptr);
    // An unknown field name gives null, so a caller has to check the result before using it.
    EXPECT_EQ(info->field("missing"), nullptr);

    // set() requires a context that can look up objects. An int field needs no such lookup, so
    // both functions can return null here.
    struct NoObjects : ho::FieldContext {
        ho::Object* object_at(std::string_view) override { return nullptr; }
        ho::Object* template_named(std::string_view) override { return nullptr; }
    } context;
    Counter counter;
    // set() reports through its return value: an empty string means success, anything else is the
    // error text.
    EXPECT_EQ(total->set(counter, 12, context), "");
    EXPECT_EQ(counter.total, 12);
    // Text, a fraction, a boolean and an integer too large for an int. Each must give an error and
    // leave the 12 from before, with no rounding, conversion or wrapping.
    for (const nlohmann::json& bad : {nlohmann::json("12"), nlohmann::json(1.5), nlohmann::json(true),
                                      nlohmann::json(std::numeric_limits<long long>::max())}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_NE(total->set(counter, bad, context), "");
        EXPECT_EQ(counter.total, 12);
    }
    EXPECT_EQ(total->get(counter), nlohmann::json(12));
}

namespace {

// A component that derives from another, as generated wiring classes are extended by hand.
class BaseNut : public ho::ComponentOf<BaseNut> {
public:
    void crack() { ++cracks; }
    void weigh(float grams) { weight = grams; }
    int size = 0;
    int cracks = 0;
    float weight = 0.0f;
};

// Naming BaseNut as the second argument puts it in the inheritance chain, so GoldenNut has size,
// crack() and weigh() as its own members.
class GoldenNut : public ho::ComponentOf<GoldenNut, BaseNut> {
public:
    void shine() { ++shines; }
    int shines = 0;
};

}  // namespace

TEST(RegistryInheritance, DerivedClassRegistersFieldsAndOperationsOfItsBase) {
    ho::Log::set_echo(false);
    // Capturing starts before the registration, so an error logged while registering would also
    // upset the final count of one.
    ho::LogCapture log;
    // &GoldenNut::size names an inherited member, so its C++ type is int BaseNut::*. field() and
    // op() therefore have to accept pointers to members of a base class; BaseNut itself is not
    // registered here.
    ho::Registry::global()
        .add<GoldenNut>("CoreTestGoldenNut")
        .field("size", &GoldenNut::size)
        .op("Crack", &GoldenNut::crack)
        .op("Weigh", &GoldenNut::weigh)
        .op("Shine", &GoldenNut::shine);
    ho::World world;
    GoldenNut* nut = world.create_object("Nut")->add_component<GoldenNut>();
    ASSERT_NE(nut->class_info(), nullptr);
    EXPECT_EQ(nut->class_info()->name, "CoreTestGoldenNut");

    struct NoObjects : ho::FieldContext {
        ho::Object* object_at(std::string_view) override { return nullptr; }
        ho::Object* template_named(std::string_view) override { return nullptr; }
    } context;
    EXPECT_EQ(nut->class_info()->field("size")->set(*nut, 3, context), "");
    EXPECT_EQ(nut->size, 3);
    EXPECT_TRUE(ho::Registry::call(*nut, "Crack"));
    EXPECT_TRUE(ho::Registry::call(*nut, "Weigh", OpArg{2.5f}));
    EXPECT_TRUE(ho::Registry::call(*nut, "Shine"));
    // Type checks hold for inherited operations too: the text is refused, and the weight checked
    // below is still the 2.5 from the accepted call.
    EXPECT_FALSE(ho::Registry::call(*nut, "Weigh", OpArg{std::string("heavy")}));
    EXPECT_EQ(nut->cracks, 1);
    EXPECT_FLOAT_EQ(nut->weight, 2.5f);
    EXPECT_EQ(nut->shines, 1);
    EXPECT_EQ(log.errors(), 1u);
    ho::Log::set_echo(true);
}
