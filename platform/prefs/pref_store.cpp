/*
 * Holds preferences in a sorted map and sends the changed ones to a PrefFile in batches. Opening
 * ends in one of three states: a writable file, values read from a file that can't be written, or
 * an empty store; only the first sets saving_, which then stays fixed. Setters queue map positions
 * in changed_, and flush turns that queue into one batch, emptying it only on success, so a failed
 * flush is retried by the next one. disk_ can be dropped and reopened midway, so code that writes
 * goes through ensure_disk first.
 */
#include "platform/prefs/pref_store.h"

#include "platform/core/kept_files.h"
#include "platform/core/log.h"
#include "platform/prefs/damaged_file.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ho {
namespace fs = std::filesystem;

namespace {

// Opens the file; a damaged one is set aside (kept for the player) and replaced by a new file.
PrefFile::Opened open_or_replace(const fs::path& path) {
    PrefFile::Opened opened = PrefFile::open(path);
    if (opened.status != PrefFile::Status::damaged) return opened;
    std::error_code error;
    const std::optional<fs::path> copy = move_aside(path, error);
    if (!copy) {
        opened.status = PrefFile::Status::unavailable;
        opened.problem = fmt::format("it cannot be read ({}) nor moved aside ({})", opened.problem, error.message());
        return opened;
    }
    log_error("prefs: {} could not be read as a preference store ({}); moved it to {} and started a new one",
              path.string(), opened.problem, copy->string());
    // This overwrites the first problem text, which is why the log line above has to come before
    // it.
    opened = PrefFile::open(path);
    // The same path damaged twice in a row: something keeps writing there. Leave it alone.
    if (opened.status == PrefFile::Status::damaged) opened.status = PrefFile::Status::unavailable;
    return opened;
}

// Names for one log line, however many there are.
std::string one_line_list(const std::vector<std::string>& names) {
    constexpr std::size_t longest = 200;
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
        // The cut comes after appending: 195 characters plus ", " and a 10-character name make
        // 207, cut to 200 plus the dots. A list of exactly 200 is returned whole.
        if (text.size() > longest) return text.substr(0, longest) + "...";
    }
    return text;
}

// A file that opens but cannot be checked or written (a full disk, another process holding it) is
// not damaged: what it holds is read, as from a read-only file.
PrefFile::Opened open_or_read(const fs::path& path) {
    PrefFile::Opened opened = open_or_replace(path);
    if (opened.status != PrefFile::Status::unavailable || !fs::exists(path)) return opened;
    PrefFile::Opened read = PrefFile::open_read_only(path, "it cannot be checked or written: " + opened.problem);
    // When reading fails too, the first result goes back, so the log gives the original problem.
    // Opened owns a PrefFile and can't be copied, hence the moves.
    return read.status == PrefFile::Status::read_only ? std::move(read) : std::move(opened);
}

void report_foreign_keys(const fs::path& file, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    log_warning("prefs: {} holds {} value(s) of a kind this version does not read ({}); they stay in the file as they are",
                file.string(), keys.size(), one_line_list(keys));
}

}  // namespace

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file) {
    PrefFile::Opened opened = open_or_read(file);
    report_foreign_keys(file, opened.foreign_keys);
    if (opened.status == PrefFile::Status::read_only) {
        log_error("prefs: {} is read-only ({}); the saved progress is shown, but nothing will be saved this session",
                  file.string(), opened.problem);
        // The null file leaves saving_ false: setters still work in memory, and flush just drops
        // the change marks.
        return std::unique_ptr<PrefStore>(new PrefStore(file, nullptr, opened.values));
    }
    if (opened.status != PrefFile::Status::ok) {
        log_error("prefs: cannot use {} ({}); preferences will not be saved this session", file.string(),
                  opened.problem);
        return std::unique_ptr<PrefStore>(new PrefStore(file, nullptr, {}));
    }
    log_info("prefs: {} values from {}", opened.values.size(), file.string());
    return std::unique_ptr<PrefStore>(
        new PrefStore(file, std::move(opened.file), opened.values, std::move(opened.foreign_keys)));
}

std::unique_ptr<PrefStore> PrefStore::in_memory() {
    return std::unique_ptr<PrefStore>(new PrefStore({}, nullptr, {}));
}

// saving_ tests the member disk_, which is declared before it and so already set; the parameter
// disk has been moved from by then.
PrefStore::PrefStore(fs::path path, std::unique_ptr<PrefFile> disk, const PrefMap& values, std::vector<std::string> held)
    : path_(std::move(path)), disk_(std::move(disk)), saving_(disk_ != nullptr), held_(std::move(held)) {
    // Loaded values start unchanged, so a flush right after opening writes nothing.
    for (const auto& [key, value] : values) slots_.emplace(key, Slot{value, false});
}

// A single attempt without waiting; the retries are in flush_before_quit.
PrefStore::~PrefStore() { flush(); }

const PrefValue* PrefStore::find(std::string_view key) const {
    const auto slot = slots_.find(key);
    // Points into the map, so a later set on the same key changes what the caller sees through it.
    return slot == slots_.end() ? nullptr : &slot->second.value;
}

int PrefStore::get_int(std::string_view key) const {
    const PrefValue* value = find(key);
    // No conversion between types: after set_float stores 2.5, get_int on that key gives 0.
    return value && value->is_int() ? value->i : 0;
}

float PrefStore::get_float(std::string_view key) const { return get_float(key, 0.0f); }

float PrefStore::get_float(std::string_view key, float default_value) const {
    const PrefValue* value = find(key);
    return value && value->is_float() ? value->f : default_value;
}

bool PrefStore::has(std::string_view key) const { return find(key) != nullptr; }

void PrefStore::set_int(std::string_view key, int value) { set(key, PrefValue::of_int(value)); }

void PrefStore::set_float(std::string_view key, float value) {
    if (std::isnan(value)) {
        log_warning("prefs: refused to store NaN under '{}'", key);
        // Whatever the key held before stays in place.
        return;
    }
    set(key, PrefValue::of_float(value));
}

void PrefStore::set(std::string_view key, const PrefValue& value) {
    auto slot = slots_.find(key);
    if (slot == slots_.end()) {
        // The flag must start false, or mark_changed would return early and the new key would
        // never be queued. A new key set to 0 is still queued, since its presence is what has()
        // reports.
        slot = slots_.emplace(std::string(key), Slot{value, false}).first;
    } else if (same_value(slot->second.value, value)) {
        return;  // game code sets the same value every frame; that is not a change to write
    } else {
        slot->second.value = value;
    }
    mark_changed(slot);
}

void PrefStore::mark_changed(Slots::iterator slot) {
    // Keeps a slot in the queue at most once. Setting a key to 1, 2 and 3 between flushes gives
    // one write, of 3, because flush reads the value only then.
    if (slot->second.changed) return;
    slot->second.changed = true;
    changed_.push_back(slot);
}

void PrefStore::mark_all_changed() {
    for (auto slot = slots_.begin(); slot != slots_.end(); ++slot) mark_changed(slot);
}

void PrefStore::clear_changed() {
    // Flags are reset while the queue still lists their slots; a flag left true would keep later
    // changes to that key from being queued.
    for (auto slot : changed_) slot->second.changed = false;
    changed_.clear();
}

PrefMap PrefStore::entries() const {
    PrefMap out;
    // Both maps sort alike, so each key belongs at the end and the hint spares a search.
    for (const auto& [key, slot] : slots_) out.emplace_hint(out.end(), key, slot.value);
    return out;
}

void PrefStore::flush() {
    if (changed_.empty()) return;
    if (!saving_) return clear_changed();
    // Returning here, or on a failed write below, leaves the queue intact for the next flush.
    if (!ensure_disk()) return;
    batch_.clear();
    // The batch keys are views of the map's own strings, which stay put because slots aren't
    // erased. Held keys are left out, yet their marks are cleared with the rest; if only held keys
    // changed, there is no write at all.
    for (auto slot : changed_)
        if (std::find(held_.begin(), held_.end(), slot->first) == held_.end())
            batch_.push_back({slot->first, slot->second.value});
    if (!batch_.empty() && !disk_->write(batch_)) return report_failure(disk_->last_error());
    keep_written_files();
    clear_changed();
    report_recovery();
}

bool PrefStore::flush_before_quit() {
    const auto until = std::chrono::steady_clock::now() + quit_patience;
    flush();
    // flush returns nothing, so an empty queue is the sign of success. With 50 ms sleeps, 2000 ms
    // allows about 40 retries at most, fewer when the flushes themselves are slow.
    while (saving_ && !changed_.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        flush();
    }
    if (!saving_ || changed_.empty()) return true;
    std::vector<std::string> keys;
    for (auto slot : changed_) keys.push_back(slot->first);
    log_error("prefs: {} could not be saved before the game quit; lost: {}", path_.string(), one_line_list(keys));
    return false;
}

// Needs disk_ to be set. False can also mean it is too soon to look: after a check at 0 ms, a
// flush at 16 ms gets false without touching the path.
bool PrefStore::file_was_removed() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_removal_check_ < removal_check_interval) return false;
    last_removal_check_ = now;
    return disk_->moved();
}

// Writing to a file that was deleted under us would succeed and reach nobody, so a vanished
// file is reopened and given every value, not just the changed ones.
bool PrefStore::ensure_disk() {
    if (disk_ && file_was_removed()) {
        log_error("prefs: {} was removed or replaced while the game ran; writing every value to a new file",
                  path_.string());
        disk_.reset();
        // Marked before the reopening is tried, so if that fails, the later flush that succeeds
        // still writes the full set.
        mark_all_changed();
    }
    if (disk_) return true;
    // A file that can only be read counts as failure here, since flush needs one to write to.
    // Values found in the reopened file aren't loaded; those in memory stand.
    PrefFile::Opened opened = open_or_replace(path_);
    if (opened.status != PrefFile::Status::ok) {
        report_failure(fmt::format("cannot reopen it: {}", opened.problem));
        return false;
    }
    disk_ = std::move(opened.file);
    return true;
}

void PrefStore::report_failure(std::string_view why) {
    // Three failed flushes and then a good one log one error and one recovery; a different reason
    // during the same spell isn't logged.
    if (failing_) return;
    failing_ = true;
    log_error("prefs: saving {} failed ({}); will retry, values are kept in memory", path_.string(), why);
}

void PrefStore::report_recovery() {
    if (!failing_) return;
    failing_ = false;
    log_info("prefs: saving {} works again", path_.string());
}

}  // namespace ho
