#include "platform/prefs/pref_file.h"

#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/prefs/damaged_file.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace ho {
namespace fs = std::filesystem;

void SqliteClose::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void SqliteFinalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

namespace {

// STRICT with an ANY column keeps each value's storage class exactly as bound, so a float that
// happens to be whole (3.0) is still a float when read back.
constexpr const char* create_table_sql =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* upsert_sql =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// Opening happens before the first frame, so it may wait for a second game creating or checking the
// same file; a write must not stall a frame.
constexpr int open_busy_ms = 1000;
constexpr int write_busy_ms = 5;

using Status = PrefFile::Status;

struct Problem {
    Status status;
    std::string what;
    int code = SQLITE_OK;  // SQLite's, when it said no
};
using Check = std::optional<Problem>;

Problem damaged(std::string what) { return {Status::damaged, std::move(what)}; }

// Only these codes speak about the bytes themselves; anything else (busy, I/O, permissions) is
// the surroundings, and moving a good file aside for it would be wrong.
bool is_damage_code(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Problem sqlite_problem(sqlite3* db, int rc, std::string_view doing) {
    const Status status = is_damage_code(rc) ? Status::damaged : Status::unavailable;
    return {status, fmt::format("{}: {}", doing, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc};
}

SqliteStatement prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return SqliteStatement(raw);
}

std::string column_string(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// Runs a statement that answers with rows of one text column, collecting them.
Check query_texts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    int rc = SQLITE_OK;
    SqliteStatement statement = prepare(db, sql, rc);
    if (rc != SQLITE_OK) return sqlite_problem(db, rc, sql);
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) rows.push_back(column_string(statement.get(), 0));
    if (rc != SQLITE_DONE) return sqlite_problem(db, rc, sql);
    return std::nullopt;
}

// One readable line for the log, however much SQLite had to say.
std::string one_line(std::string text) {
    constexpr std::size_t longest = 200;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > longest) text = text.substr(0, longest) + "...";
    return text;
}

Check check_integrity(sqlite3* db) {
    std::vector<std::string> report;
    if (auto problem = query_texts(db, "PRAGMA integrity_check(1)", report)) return problem;
    if (report.size() == 1 && report.front() == "ok") return std::nullopt;
    return damaged(fmt::format("integrity check failed: {}", report.empty() ? "no answer" : one_line(report.front())));
}

// The columns of our table, the primary key marked: "key*", "value", and whatever a newer version added.
Check describe_prefs_table(sqlite3* db, std::vector<std::string>& columns) {
    int rc = SQLITE_OK;
    SqliteStatement statement = prepare(db, "SELECT name, pk FROM pragma_table_info('prefs')", rc);
    if (rc != SQLITE_OK) return sqlite_problem(db, rc, "reading the table layout");
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        columns.push_back(column_string(statement.get(), 0) + (sqlite3_column_int(statement.get(), 1) != 0 ? "*" : ""));
    if (rc != SQLITE_DONE) return sqlite_problem(db, rc, "reading the table layout");
    return std::nullopt;
}

// A newer version may add columns beside ours; the key must still be the whole primary key, as the
// upsert names it.
bool holds_our_columns(const std::vector<std::string>& columns) {
    const auto has = [&](const char* name) { return std::find(columns.begin(), columns.end(), name) != columns.end(); };
    const auto keys = std::count_if(columns.begin(), columns.end(), [](const std::string& c) { return c.ends_with('*'); });
    return has("key*") && has("value") && keys == 1;
}

// A database with nothing in it is a store that was never written (or was killed while being
// created), so it is started, not set aside. Anything else must hold our table.
Check check_layout(sqlite3* db, bool& fresh) {
    std::vector<std::string> objects;
    if (auto problem = query_texts(db, "SELECT name FROM sqlite_schema", objects)) return problem;
    fresh = objects.empty();
    if (fresh) return std::nullopt;
    std::vector<std::string> columns;
    if (auto problem = describe_prefs_table(db, columns)) return problem;
    if (columns.empty()) return damaged("it holds no prefs table");
    if (!holds_our_columns(columns)) return damaged(fmt::format("its prefs table has columns ({})", fmt::join(columns, ",")));
    return std::nullopt;
}

std::optional<PrefValue> read_value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 wide = sqlite3_column_int64(statement, column);
            if (wide < INT_MIN || wide > INT_MAX) return std::nullopt;
            return PrefValue::of_int(static_cast<int>(wide));
        }
        case SQLITE_FLOAT: return PrefValue::of_float(static_cast<float>(sqlite3_column_double(statement, column)));
        default: return std::nullopt;
    }
}

// Only our own types are read; a value of any other (a newer version's) stays in the file untouched,
// its key named in `foreign`. A key that is not text cannot be one of ours and is passed over.
Check load_values(sqlite3* db, PrefMap& values, std::vector<std::string>& foreign) {
    int rc = SQLITE_OK;
    SqliteStatement statement = prepare(db, "SELECT key, value FROM prefs", rc);
    if (rc != SQLITE_OK) return sqlite_problem(db, rc, "reading values");
    sqlite3_stmt* row = statement.get();
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) continue;
        std::string key = column_string(row, 0);
        if (std::optional<PrefValue> value = read_value(row, 1))
            values.emplace(std::move(key), *value);
        else
            foreign.push_back(std::move(key));
    }
    if (rc != SQLITE_DONE) return sqlite_problem(db, rc, "reading values");
    return std::nullopt;
}

Check exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_problem(db, rc, sql);
    return std::nullopt;
}

// WAL with synchronous=NORMAL: a commit is one append to the -wal without waiting for the disk,
// and a killed process can never leave a half-written transaction behind.
// Switching a new file to WAL takes it whole. When a second game holds it for reading and wants it
// too, SQLite answers one of them "busy" at once instead of waiting (waiting would deadlock), so
// that one lets go and tries again until the opening's patience runs out.
//
// The browser's files have no shared memory for the write-ahead log's index, so there the store keeps
// a rollback journal, emptied at each commit: the file is whole after every flush.
#ifdef __EMSCRIPTEN__
constexpr const char* journal_mode = "truncate";
#else
constexpr const char* journal_mode = "wal";
#endif

Check switch_journal_mode(sqlite3* db, std::vector<std::string>& mode) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(open_busy_ms);
    const std::string pragma = std::string("PRAGMA journal_mode=") + journal_mode;
    for (;;) {
        mode.clear();
        auto problem = query_texts(db, pragma.c_str(), mode);
        if (!problem || (problem->code & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until)
            return problem;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Check configure_for_writing(sqlite3* db) {
    std::vector<std::string> mode;
    if (auto problem = switch_journal_mode(db, mode)) return problem;
    if (mode.empty() || mode.front() != journal_mode)
        log_warning("prefs: the file system refused journal mode {}; journal mode is {}", journal_mode,
                    mode.empty() ? "unknown" : mode.front());
    return exec(db, "PRAGMA synchronous=NORMAL");
}

// In one transaction that takes the write lock first, so a second game creating the same store at
// the same moment waits and then finds the table made.
Check create_table(sqlite3* db) {
    if (auto problem = exec(db, "BEGIN IMMEDIATE")) return problem;
    auto problem = exec(db, create_table_sql);
    if (!problem) problem = exec(db, "COMMIT");
    if (problem && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    return problem;
}

Check create_parent_folder(const fs::path& path) {
    const fs::path folder = path.parent_path();
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Problem{Status::unavailable, fmt::format("cannot create folder {}: {}", folder.string(), error.message())};
    return std::nullopt;
}

Check open_connection(const fs::path& path, SqliteDb& db) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);  // SQLite hands out a handle even on failure; it must still be closed
    if (rc != SQLITE_OK) return sqlite_problem(raw, rc, "opening");
    // Until the file is known to be ours, closing must not checkpoint: that would fold the -wal
    // into a damaged file and delete it, destroying the copy we keep for the player.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(raw, open_busy_ms);
    return std::nullopt;
}

// Reads first, writes only once the file has proven to be ours: even switching the journal
// mode rewrites the header of whatever file we were given.
Check open_and_load(const fs::path& path, SqliteDb& db, PrefMap& values, std::vector<std::string>& foreign) {
    if (auto problem = create_parent_folder(path)) return problem;
    if (auto problem = open_connection(path, db)) return problem;
    if (auto problem = check_integrity(db.get())) return problem;
    bool fresh = false;
    if (auto problem = check_layout(db.get(), fresh)) return problem;
    if (!fresh)
        if (auto problem = load_values(db.get(), values, foreign)) return problem;
    if (auto problem = configure_for_writing(db.get())) return problem;
    if (fresh) {
        if (auto problem = create_table(db.get())) return problem;
        // Whoever made the table first may have written to it already.
        if (auto problem = load_values(db.get(), values, foreign)) return problem;
    }
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db.get(), write_busy_ms);
    return std::nullopt;
}

// Why the file cannot be written where it is, or nothing. Writing needs the folder too: SQLite keeps
// the -wal and -shm beside the file.
std::optional<std::string> why_unwritable(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    if (access(path.c_str(), W_OK) != 0) return fmt::format("the file cannot be written: {}", std::strerror(errno));
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (access(folder.c_str(), W_OK) != 0)
        return fmt::format("its folder {} cannot be written: {}", folder.string(), std::strerror(errno));
    return std::nullopt;
}

std::string file_uri(const fs::path& path, std::string_view query) {
    std::string uri = "file:";
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    for (unsigned char c : (error ? path : absolute).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri.append(query);
}

// Reads without writing a byte. With no -wal beside the file there is nothing else to read, and
// "immutable" lets SQLite make no side file at all: a -shm made here would take the read-only
// file's permissions and keep every later run from writing. A -wal left by an earlier run holds
// values too, and reading it takes the -shm that came with it.
Check open_for_reading(const fs::path& path, SqliteDb& db) {
    std::error_code error;
    const auto wal_size = fs::file_size(side_file(path, "-wal"), error);
    const bool has_wal = !error && wal_size > 0;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file_uri(path, has_wal ? "?mode=ro" : "?immutable=1").c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) return sqlite_problem(raw, rc, "opening to read");
    sqlite3_busy_timeout(raw, open_busy_ms);
    return std::nullopt;
}

Check read_only_load(const fs::path& path, SqliteDb& db, PrefMap& values, std::vector<std::string>& foreign) {
    if (auto problem = open_for_reading(path, db)) return problem;
    if (auto problem = check_integrity(db.get())) return problem;
    bool fresh = false;
    if (auto problem = check_layout(db.get(), fresh)) return problem;
    if (fresh) return std::nullopt;
    return load_values(db.get(), values, foreign);
}

// SQLite creates side files of its own while finding out that a file is damaged. Those are not
// the player's and are removed, so that what is set aside is exactly what was found.
std::vector<fs::path> missing_side_files(const fs::path& path) {
    std::vector<fs::path> missing;
    for (const char* suffix : side_suffixes) {
        std::error_code error;
        const fs::path side = side_file(path, suffix);
        if (!fs::exists(fs::symlink_status(side, error))) missing.push_back(side);
    }
    return missing;
}

void remove_files(const std::vector<fs::path>& files) {
    std::error_code ignored;
    for (const fs::path& file : files) fs::remove(file, ignored);
}

}  // namespace

PrefFile::Opened PrefFile::open(const fs::path& path) {
    // Not ours to set aside, and SQLite would wait on a pipe for ever.
    if (auto what = not_a_plain_file(path)) return {Status::unavailable, nullptr, {}, fmt::format("it {}", *what), {}};
    if (auto why = why_unwritable(path)) return open_read_only(path, *why);
    Opened opened;
    SqliteDb db;
    const std::vector<fs::path> own_side_files = missing_side_files(path);
    if (auto problem = open_and_load(path, db, opened.values, opened.foreign_keys)) {
        db.reset();
        if (problem->status == Status::damaged) remove_files(own_side_files);
        opened.status = problem->status;
        opened.problem = std::move(problem->what);
        opened.values.clear();
        opened.foreign_keys.clear();
        return opened;
    }
    std::unique_ptr<PrefFile> file(new PrefFile(std::move(db)));
    if (!file->prepare_writes()) {
        opened.status = Status::unavailable;
        opened.problem = file->last_error();
        opened.values.clear();
        return opened;
    }
    opened.status = Status::ok;
    opened.file = std::move(file);
    return opened;
}

PrefFile::Opened PrefFile::open_read_only(const fs::path& path, const std::string& why) {
    if (auto what = not_a_plain_file(path)) return {Status::unavailable, nullptr, {}, fmt::format("it {}", *what), {}};
    Opened opened;
    SqliteDb db;
    if (auto problem = read_only_load(path, db, opened.values, opened.foreign_keys)) {
        opened.status = problem->status;
        opened.problem = std::move(problem->what);
        opened.values.clear();
        opened.foreign_keys.clear();
        return opened;
    }
    opened.status = Status::read_only;
    opened.problem = why;
    return opened;
}

PrefFile::PrefFile(SqliteDb db) : db_(std::move(db)) {}

PrefFile::~PrefFile() = default;

bool PrefFile::prepare_writes() {
    int rc = SQLITE_OK;
    // IMMEDIATE takes the write lock up front, so a busy file fails at BEGIN instead of midway.
    const std::pair<SqliteStatement*, const char*> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"}, {&commit_, "COMMIT"}, {&rollback_, "ROLLBACK"}, {&upsert_, upsert_sql}};
    for (const auto& [statement, sql] : statements) {
        *statement = prepare(db_.get(), sql, rc);
        if (rc != SQLITE_OK) {
            fail(fmt::format("preparing {}", sql));
            return false;
        }
    }
    return true;
}

bool PrefFile::write(std::span<const PrefWrite> writes) {
    if (!run(begin_)) {
        fail("starting a transaction");
        return false;
    }
    for (const PrefWrite& write : writes) {
        if (!put(write)) {
            fail(fmt::format("writing key '{}'", write.key));
            roll_back();
            return false;
        }
    }
    if (!run(commit_)) {
        fail("committing");
        roll_back();
        return false;
    }
    return true;
}

bool PrefFile::moved() const {
    int moved = 0;
    if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    return moved != 0;
}

bool PrefFile::run(const SqliteStatement& statement) {
    const int rc = sqlite3_step(statement.get());
    sqlite3_reset(statement.get());
    return rc == SQLITE_DONE;
}

bool PrefFile::put(const PrefWrite& write) {
    sqlite3_stmt* upsert = upsert_.get();
    // A null pointer would bind SQL NULL; the empty key is a key like any other.
    const char* key = write.key.data() ? write.key.data() : "";
    sqlite3_bind_text(upsert, 1, key, static_cast<int>(write.key.size()), SQLITE_STATIC);
    if (write.value.is_int())
        sqlite3_bind_int(upsert, 2, write.value.i);
    else
        sqlite3_bind_double(upsert, 2, write.value.f);
    return run(upsert_);
}

void PrefFile::fail(std::string_view doing) {
    last_error_ = fmt::format("{}: {}", doing, sqlite3_errmsg(db_.get()));
}

void PrefFile::roll_back() {
    // Some errors (a full disk, for one) already ended the transaction inside SQLite.
    if (!sqlite3_get_autocommit(db_.get())) run(rollback_);
}

}  // namespace ho
