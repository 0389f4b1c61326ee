// What the preference store costs per frame on top of SQLite itself: one changed key written by
// set_int + flush, against the same upsert done by hand on a prepared statement in one
// transaction, on the same kind of file (WAL, synchronous=NORMAL, same table).
//
// BM_SetAndFlush_OursOverBare interleaves the two in small batches so that disk and cache drift hit both
// alike; its `ratio` counter is ours/bare (goal: at most 1.2). The two plain benchmarks give the
// absolute figures; their ratio is Time(BM_SetAndFlush_Ours) / Time(BM_SetAndFlush_Bare).

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("ho-bench-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path file(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// The same work the store does for one changed key, with nothing around it.
class BareUpsert {
public:
    explicit BareUpsert(const fs::path& file) {
        check(sqlite3_open(file.c_str(), &db_));
        check(sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr));
        check(sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
        check(sqlite3_exec(db_,
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID",
                           nullptr, nullptr, nullptr));
        begin_ = prepare("BEGIN IMMEDIATE");
        commit_ = prepare("COMMIT");
        upsert_ = prepare(
            "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    }
    ~BareUpsert() {
        sqlite3_finalize(begin_);
        sqlite3_finalize(commit_);
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }

    void write(const char* key, int value) {
        step(begin_);
        sqlite3_bind_text(upsert_, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, value);
        step(upsert_);
        step(commit_);
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr));
        return statement;
    }
    void step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

// A store holding a handful of keys, as the game's does, so that lookups are not trivially cheap.
std::unique_ptr<ho::PrefStore> open_store(const fs::path& file) {
    ho::Log::set_echo(false);
    auto store = ho::PrefStore::open(file);
    for (int i = 0; i < 32; ++i) store->set_int("setting " + std::to_string(i), i);
    store->flush();
    return store;
}

void BM_SetAndFlush_Ours(benchmark::State& state) {
    BenchFolder folder;
    auto store = open_store(folder.file("ours.db"));
    int value = 0;
    for (auto _ : state) {
        store->set_int("coins", ++value);
        store->flush();
    }
}
BENCHMARK(BM_SetAndFlush_Ours);

void BM_SetAndFlush_Bare(benchmark::State& state) {
    BenchFolder folder;
    BareUpsert bare(folder.file("bare.db"));
    int value = 0;
    for (auto _ : state) bare.write("coins", ++value);
}
BENCHMARK(BM_SetAndFlush_Bare);

void BM_SetAndFlush_OursOverBare(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    constexpr int batch = 32;
    BenchFolder folder;
    auto store = open_store(folder.file("ours.db"));
    BareUpsert bare(folder.file("bare.db"));
    clock::duration ours{};
    clock::duration theirs{};
    int value = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        for (int i = 0; i < batch; ++i) {
            store->set_int("coins", ++value);
            store->flush();
        }
        const auto middle = clock::now();
        for (int i = 0; i < batch; ++i) bare.write("coins", value + i);
        theirs += clock::now() - middle;
        ours += middle - start;
    }
    const double writes = static_cast<double>(state.iterations()) * batch;
    state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(ours).count() / writes;
    state.counters["bare_ns"] = std::chrono::duration<double, std::nano>(theirs).count() / writes;
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(theirs);
}
BENCHMARK(BM_SetAndFlush_OursOverBare);

}  // namespace

BENCHMARK_MAIN();
