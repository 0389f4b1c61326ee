/*
 * Keeps the run's outcomes in one list, in the order they came, and answers from it which level
 * comes next and what the report says. Memory is read as each level ends and at two fixed moments,
 * through `tick` and then `finish`; the peak ratio needs both of those samples, so a run that ends
 * before the first one has none.
 */
#include "app/autopilot/laps.h"

#include "platform/core/log.h"

#include <fmt/format.h>

namespace game {
namespace {

constexpr int level_count = 10;

std::string describe(const std::optional<ho::ProcessMemory>& memory) {
    if (!memory) return "memory unknown";
    const auto mb = [](std::int64_t kb) { return static_cast<double>(kb) / 1024.0; };
    return fmt::format("peak {:.1f} MB, resident {:.1f} MB", mb(memory->peak_kb), mb(memory->resident_kb));
}

// The figures as the dump gives them, each null where the system did not say.
void put_memory(nlohmann::ordered_json& out, const std::optional<ho::ProcessMemory>& memory) {
    out["peak_kb"] = memory ? nlohmann::ordered_json(memory->peak_kb) : nlohmann::ordered_json(nullptr);
    out["resident_kb"] = memory ? nlohmann::ordered_json(memory->resident_kb) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// The round is counted before the log line so that the line includes it, and the size takes a plus
// one because this level is not in the list yet. The push comes last since it moves `level` away.
void Laps::played(Played level) {
    if (level.outcome == "cleared" && level.level == level_count) ++rounds_;
    level.memory = ho::process_memory();
    ho::log_info("autopilot loop: level {} {} in {:.1f} s at frame {} ({} played, {} rounds of ten; {})", level.level,
                 level.outcome, level.seconds, level.frame, played_.size() + 1, rounds_, describe(level.memory));
    played_.push_back(std::move(level));
}

void Laps::tick(double unscaled_seconds, int frame) {
    // Taken once: a call at 59.9 s does nothing, one at 60.2 s samples, and later calls return
    // here.
    if (first_minute_ || unscaled_seconds < first_minute) return;
    first_minute_ = Sample{frame, ho::process_memory()};
    ho::log_info("autopilot loop: after the first minute (frame {}): {}", frame, describe(first_minute_->memory));
}

void Laps::finish(int frame) {
    end_ = Sample{frame, ho::process_memory()};
    ho::log_info("autopilot loop: at the end (frame {}): {}", frame, describe(end_->memory));
    if (auto ratio = peak_ratio()) ho::log_info("autopilot loop: peak at the end over the first minute's: {:.3f}", *ratio);
}

std::optional<double> Laps::peak_ratio() const {
    // A first peak of zero would divide by zero. With 200000 kB then and 220000 kB at the end the
    // ratio is 1.1.
    if (!first_minute_ || !end_ || !first_minute_->memory || !end_->memory || first_minute_->memory->peak_kb <= 0)
        return std::nullopt;
    return static_cast<double>(end_->memory->peak_kb) / static_cast<double>(first_minute_->memory->peak_kb);
}

int Laps::next_levelload(int fallback) const {
    // Failed levels are passed over. `level` counts from 1 and the result from 0, so clearing
    // level 3 gives 3, the fourth level, and clearing level 10 gives 0.
    for (auto it = played_.rbegin(); it != played_.rend(); ++it)
        if (it->outcome == "cleared") return it->level % level_count;
    return fallback;
}

nlohmann::ordered_json Laps::report(const std::optional<Sample>& sample) {
    if (!sample) return nullptr;
    nlohmann::ordered_json out = {{"frame", sample->frame}};
    put_memory(out, sample->memory);
    return out;
}

nlohmann::ordered_json Laps::report() const {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    int cleared = 0;
    for (const Played& p : played_) {
        nlohmann::ordered_json entry = {{"level", p.level}, {"outcome", p.outcome}, {"seconds", p.seconds}, {"frame", p.frame}};
        put_memory(entry, p.memory);
        levels.push_back(entry);
        if (p.outcome == "cleared") ++cleared;
    }
    const auto ratio = peak_ratio();
    nlohmann::ordered_json memory = {{"first_minute", report(first_minute_)},
                                     {"end", report(end_)},
                                     {"peak_ratio", ratio ? nlohmann::ordered_json(*ratio) : nlohmann::ordered_json(nullptr)}};
    // Failed is whatever was not "cleared", so the two counts add up to the number played.
    return {{"played", played_.size()},
            {"cleared", cleared},
            {"failed", static_cast<int>(played_.size()) - cleared},
            {"rounds", rounds_},
            {"levels", levels},
            {"memory", memory}};
}

}  // namespace game
