#pragma once
// The game's preferences: integers and floats by text key, kept in memory and written to an
// SQLite file only when the engine calls flush() (end of frame, scene load, quit). Reads never
// touch the disk, and a write is one small transaction holding just the keys that changed.
//
// The store never stops the game: a damaged file is set aside and replaced, a file that cannot be
// written is read and its values shown, and when no file can be written at all the store keeps
// working in memory. Main thread only.

#include "platform/prefs/pref_file.h"
#include "platform/prefs/pref_value.h"
#include "platform/prefs/saturate.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

class PrefStore {
public:
    // Never null. Creates the file and its folder when missing.
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& file);
    // No file, nothing written; for tests of subsystems that keep preferences.
    static std::unique_ptr<PrefStore> in_memory();

    ~PrefStore();  // flushes
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Absent keys and keys last written with the other type read as 0 (or the default).
    int get_int(std::string_view key) const;
    float get_float(std::string_view key) const;
    float get_float(std::string_view key, float default_value) const;
    bool has(std::string_view key) const;

    void set_int(std::string_view key, int value);
    // NaN is refused (and logged): it cannot be stored, and one such value would block every flush.
    void set_float(std::string_view key, float value);

    void flush();
    // At quit: flushes, and while writing fails (a full disk, another process holding the file)
    // tries again for up to `quit_patience`. False when something changed could not be saved; the
    // one line saying what is logged by then.
    bool flush_before_quit();
    static constexpr std::chrono::milliseconds quit_patience{2000};

    // How often flush looks whether the file was deleted under it. Looking (a stat of the path)
    // costs about a tenth of a one-key write, and looking less often loses nothing: once
    // noticed, every value is written to a new file.
    static constexpr std::chrono::milliseconds removal_check_interval{100};

    // The path asked for; empty for in_memory().
    const std::filesystem::path& file() const { return path_; }
    // False for in_memory() and when the file could not be used, so values die with the session.
    bool saves_to_disk() const { return saving_; }
    // Every key with its type and value, for the headless dump.
    PrefMap entries() const;

private:
    struct Slot {
        PrefValue value;
        bool changed = false;
    };
    using Slots = std::map<std::string, Slot, std::less<>>;

    PrefStore(std::filesystem::path path, std::unique_ptr<PrefFile> disk, const PrefMap& values,
              std::vector<std::string> held = {});

    const PrefValue* find(std::string_view key) const;
    void set(std::string_view key, const PrefValue& value);
    void mark_changed(Slots::iterator slot);
    void mark_all_changed();
    void clear_changed();
    bool file_was_removed();
    bool ensure_disk();
    void report_failure(std::string_view why);
    void report_recovery();

    std::filesystem::path path_;
    std::unique_ptr<PrefFile> disk_;
    bool saving_ = false;
    Slots slots_;
    // Keys whose stored values this version cannot read: set in memory, never written over.
    std::vector<std::string> held_;
    // Keys are never erased, so these stay valid; flush visits only what changed.
    std::vector<Slots::iterator> changed_;
    std::vector<PrefWrite> batch_;
    std::chrono::steady_clock::time_point last_removal_check_ = std::chrono::steady_clock::now();
    // Flush runs every frame; one line per spell of failures, not sixty a second.
    bool failing_ = false;
};

}  // namespace ho
