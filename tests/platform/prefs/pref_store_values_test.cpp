/*
 * Follows preferences from a set to a later get: held in memory, written to the SQLite file,
 * loaded by another store. Where a case needs the disk, it fills a store inside a block, because
 * leaving the block destroys the store, which flushes it; a new store or a raw connection then
 * sees only what reached the file. The remaining cases question one live store, on disk or in
 * memory, about absent keys, mismatched types and its listing.
 */
#include "platform/prefs/pref_store.h"

#include "platform/core/log.h"
#include "prefs_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace ho {
namespace {

using namespace prefs_test;
using namespace std::string_literals;

class PrefStoreValues : public testing::Test {
protected:
    fs::path file() const { return folder / "prefs.db"; }
    std::unique_ptr<PrefStore> reopen() { return PrefStore::open(file()); }

    TempFolder folder;
};

struct StoredCase {
    std::string key;
    PrefValue value;
};

// Compares both number fields whatever the type, so the field a value does not use must also come
// back as of_int or of_float sets it.
void expect_same(const PrefValue& actual, const PrefValue& expected) {
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.i, expected.i);
    // Compared as bits because == takes -0.0f for 0.0f and would let a lost sign through.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.f), std::bit_cast<std::uint32_t>(expected.f)) << actual.f;
}

TEST_F(PrefStoreValues, EveryValueAndKeySurvivesReopeningExactly) {
    // The keys try what could break SQL text or C strings: a quote, an injected statement, no
    // characters at all, and a zero byte. The s suffix keeps that last key at ten characters; a
    // plain literal would end after "nul".
    const std::vector<StoredCase> cases = {
        {"coins", PrefValue::of_int(1234)},
        {"int max", PrefValue::of_int(INT_MAX)},
        {"int min", PrefValue::of_int(INT_MIN)},
        {"zero int", PrefValue::of_int(0)},
        {"whole float", PrefValue::of_float(3.0f)},  // must not come back as an integer
        {"zero float", PrefValue::of_float(0.0f)},
        {"negative zero", PrefValue::of_float(-0.0f)},
        {"tenth", PrefValue::of_float(0.1f)},
        {"float max", PrefValue::of_float(FLT_MAX)},
        {"denormal", PrefValue::of_float(std::numeric_limits<float>::denorm_min())},
        {"infinity", PrefValue::of_float(-std::numeric_limits<float>::infinity())},
        {"", PrefValue::of_int(7)},
        {"it's", PrefValue::of_int(8)},
        {"'); DROP TABLE prefs; --", PrefValue::of_int(9)},
        {"écureuil/🐿", PrefValue::of_float(2.5f)},
        {"nul\0inside"s, PrefValue::of_int(10)},
    };
    {
        auto store = PrefStore::open(file());
        for (const auto& c : cases) {
            if (c.value.is_int())
                store->set_int(c.key, c.value.i);
            else
                store->set_float(c.key, c.value.f);
        }
        store->flush();
    }
    // Starts before the reopening, so that errors logged while loading are counted.
    LogCapture log;
    auto store = reopen();
    EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
    const PrefMap entries = store->entries();
    // The loop below notices only missing or altered keys; the size also rules out extra ones.
    ASSERT_EQ(entries.size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(entries.contains(c.key));
        expect_same(entries.find(c.key)->second, c.value);
    }
}

TEST_F(PrefStoreValues, StoresEachValueWithItsOwnSqliteType) {
    {
        auto store = PrefStore::open(file());
        store->set_int("lives", 3);
        // A whole number is the telling case: a column with integer affinity would turn 1.0 into
        // the integer 1, and the value would load as an int.
        store->set_float("volume", 1.0f);
    }
    RawDb raw(file());
    EXPECT_EQ(raw.type_of("lives"), "integer");
    EXPECT_EQ(raw.type_of("volume"), "real");
}

TEST_F(PrefStoreValues, AbsentKeysReadAsZeroOrTheDefault) {
    auto on_disk = PrefStore::open(file());
    auto in_memory = PrefStore::in_memory();
    for (PrefStore* store : {on_disk.get(), in_memory.get()}) {
        EXPECT_FALSE(store->has("missing"));
        EXPECT_EQ(store->get_int("missing"), 0);
        EXPECT_EQ(store->get_float("missing"), 0.0f);
        EXPECT_EQ(store->get_float("missing", 0.75f), 0.75f);
        EXPECT_FALSE(store->has("missing")) << "reading must not create the key";
    }
}

TEST_F(PrefStoreValues, ReadingTheOtherTypeGivesTheAbsentValue) {
    auto store = PrefStore::open(file());
    store->set_int("acorns", 5);
    store->set_float("sensitivity", 1.5f);

    EXPECT_EQ(store->get_float("acorns"), 0.0f);
    // The caller's default is returned although the key exists, since what it holds is an int.
    EXPECT_EQ(store->get_float("acorns", 9.0f), 9.0f);
    EXPECT_EQ(store->get_int("sensitivity"), 0);
    EXPECT_TRUE(store->has("acorns"));
    EXPECT_TRUE(store->has("sensitivity"));
}

TEST_F(PrefStoreValues, TheLastWriteDecidesTheTypeAlsoAfterReopening) {
    {
        auto store = PrefStore::open(file());
        store->set_int("level", 3);
        // Puts the integer on disk first, so the float has to replace a saved row of the other
        // type.
        store->flush();
        store->set_float("level", 0.5f);
        EXPECT_EQ(store->get_int("level"), 0);
        EXPECT_EQ(store->get_float("level"), 0.5f);
    }
    {
        auto store = reopen();
        EXPECT_EQ(store->get_float("level"), 0.5f);
        EXPECT_EQ(store->get_int("level"), 0);
        store->set_int("level", 0);  // same bits as 0.0f in both fields: only the type changes
    }
    auto store = reopen();
    expect_same(store->entries().at("level"), PrefValue::of_int(0));
}

TEST_F(PrefStoreValues, NanIsRefusedAndDoesNotBlockSaving) {
    LogCapture log;
    {
        auto store = PrefStore::open(file());
        store->set_float("gamma", 1.2f);
        // A refused NaN leaves the earlier 1.2 in place, and on a new key it creates nothing.
        store->set_float("gamma", std::nanf(""));
        store->set_float("fresh", std::nanf(""));
        // Set after the refusals, to show that later values still reach the disk.
        store->set_int("coins", 3);
        EXPECT_EQ(store->get_float("gamma"), 1.2f);
        EXPECT_FALSE(store->has("fresh"));
        EXPECT_EQ(log.count("NaN"), 2u);
    }
    auto store = reopen();
    EXPECT_EQ(store->get_float("gamma"), 1.2f);
    EXPECT_EQ(store->get_int("coins"), 3);
    // The same capture has run since before the first store, so this also says that the two NaN
    // lines were not logged as errors.
    EXPECT_EQ(log.errors(), 0u) << testing::PrintToString(log.texts());
}

TEST_F(PrefStoreValues, EntriesListEveryKeyWithTypeAndValue) {
    auto store = PrefStore::open(file());
    store->set_int("b", 2);
    store->set_float("a", 0.25f);
    // Taken without a flush: the listing includes values not yet asked to be saved.
    const PrefMap entries = store->entries();
    ASSERT_EQ(entries.size(), 2u);
    expect_same(entries.at("a"), PrefValue::of_float(0.25f));
    expect_same(entries.at("b"), PrefValue::of_int(2));
}

TEST_F(PrefStoreValues, InMemoryStoreKeepsValuesAndWritesNothing) {
    auto store = PrefStore::in_memory();
    store->set_int("coins", 4);
    store->set_float("volume", 0.5f);
    // With no file behind the store, a flush must leave the values as they are.
    store->flush();
    EXPECT_EQ(store->get_int("coins"), 4);
    EXPECT_EQ(store->get_float("volume"), 0.5f);
    EXPECT_TRUE(store->file().empty());
    EXPECT_FALSE(store->saves_to_disk());
}

TEST_F(PrefStoreValues, CreatesMissingFolders) {
    // Two folder levels are missing here, not just the last.
    const fs::path nested = folder / "save" / "profile 1" / "prefs.db";
    {
        auto store = PrefStore::open(nested);
        EXPECT_TRUE(store->saves_to_disk());
        EXPECT_EQ(store->file(), nested);
        store->set_int("coins", 1);
    }
    EXPECT_EQ(PrefStore::open(nested)->get_int("coins"), 1);
}

}  // namespace
}  // namespace ho
