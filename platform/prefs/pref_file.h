#pragma once
// The on-disk side of the preference store: one SQLite database with one table. It knows how to
// open and check a file, and how to write a batch of values in one transaction; what to do when
// that fails is the store's business.

#include "platform/prefs/pref_value.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ho {

struct SqliteClose {
    void operator()(sqlite3* db) const;
};
struct SqliteFinalize {
    void operator()(sqlite3_stmt* statement) const;
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteClose>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

struct PrefWrite {
    std::string_view key;
    PrefValue value;
};

class PrefFile {
public:
    enum class Status {
        ok,
        damaged,      // the bytes are not a store we can read
        unavailable,  // the disk or another process is in the way; the file itself may be fine
        read_only,    // the file or its folder cannot be written: the values were read, nothing can be saved
    };

    struct Opened {
        Status status = Status::unavailable;
        std::unique_ptr<PrefFile> file;  // set when ok
        PrefMap values;                  // what the file held, when ok or read_only
        std::string problem;             // why not, otherwise (for read_only: why it cannot be written)
        // Keys whose values are of a type this version does not read (a newer game's text or 64-bit
        // integer): not in `values`, and left in the file as they are.
        std::vector<std::string> foreign_keys;
    };

    // Creates the file (and its folder) when missing; two processes may do so at once. A damaged
    // file is closed without checkpointing so its bytes and side files stay exactly as found. A file
    // that cannot be written is only read, and leaves no side file behind that it did not find.
    static Opened open(const std::filesystem::path& path);
    // Reads the values without writing a byte or making a side file; read_only when it could, with
    // `why` as the problem.
    static Opened open_read_only(const std::filesystem::path& path, const std::string& why);

    ~PrefFile();
    PrefFile(const PrefFile&) = delete;
    PrefFile& operator=(const PrefFile&) = delete;

    // All or nothing, in one transaction. On failure `last_error()` says why.
    bool write(std::span<const PrefWrite> writes);
    const std::string& last_error() const { return last_error_; }

    // True once the file at our path is no longer the one we hold open (deleted or replaced):
    // writes would then land in a file nobody will ever read.
    bool moved() const;

private:
    explicit PrefFile(SqliteDb db);
    bool prepare_writes();
    bool run(const SqliteStatement& statement);
    bool put(const PrefWrite& write);
    void fail(std::string_view doing);
    void roll_back();

    // Declared first so it is closed after every statement is finalized.
    SqliteDb db_;
    SqliteStatement begin_;
    SqliteStatement commit_;
    SqliteStatement rollback_;
    SqliteStatement upsert_;
    std::string last_error_;
};

}  // namespace ho
