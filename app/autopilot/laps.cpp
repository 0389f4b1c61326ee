#include "app/autopilot/laps.h"

#include "platform/core/log.h"

namespace game {
namespace {

constexpr int level_count = 10;

double in_mb(std::int64_t kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

void Laps::played(Played level) {
    if (level.outcome == "cleared" && level.level == level_count) ++rounds_;
    level.memory = ho::process_memory();
    const ho::ProcessMemory memory = level.memory.value_or(ho::ProcessMemory{});
    ho::log_info("autopilot loop: level {} {} in {:.1f} s at frame {} ({} played, {} rounds of ten; peak {:.1f} MB, "
                 "resident {:.1f} MB)",
                 level.level, level.outcome, level.seconds, level.frame, played_.size() + 1, rounds_, in_mb(memory.peak_kb),
                 in_mb(memory.resident_kb));
    played_.push_back(std::move(level));
}

std::optional<Laps::Sample> Laps::sample(int frame) {
    auto memory = ho::process_memory();
    if (!memory) return std::nullopt;
    return Sample{frame, *memory};
}

void Laps::tick(double unscaled_seconds, int frame) {
    if (first_minute_taken_ || unscaled_seconds < first_minute) return;
    first_minute_taken_ = true;
    first_minute_ = sample(frame);
    if (first_minute_)
        ho::log_info("autopilot loop: memory after the first minute (frame {}): peak {:.1f} MB, resident {:.1f} MB", frame,
                     in_mb(first_minute_->memory.peak_kb), in_mb(first_minute_->memory.resident_kb));
}

void Laps::finish(int frame) {
    end_ = sample(frame);
    if (!end_) return;
    ho::log_info("autopilot loop: memory at the end (frame {}): peak {:.1f} MB, resident {:.1f} MB", frame,
                 in_mb(end_->memory.peak_kb), in_mb(end_->memory.resident_kb));
    if (first_minute_ && first_minute_->memory.peak_kb > 0)
        ho::log_info("autopilot loop: peak at the end over the first minute's: {:.3f}",
                     static_cast<double>(end_->memory.peak_kb) / static_cast<double>(first_minute_->memory.peak_kb));
}

int Laps::next_levelload(int fallback) const {
    for (auto it = played_.rbegin(); it != played_.rend(); ++it)
        if (it->outcome == "cleared") return it->level % level_count;
    return fallback;
}

nlohmann::ordered_json Laps::report(const std::optional<Sample>& sample) {
    if (!sample) return nullptr;
    return {{"frame", sample->frame}, {"peak_kb", sample->memory.peak_kb}, {"resident_kb", sample->memory.resident_kb}};
}

nlohmann::ordered_json Laps::report() const {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    int cleared = 0;
    for (const Played& p : played_) {
        nlohmann::ordered_json entry = {{"level", p.level}, {"outcome", p.outcome}, {"seconds", p.seconds}, {"frame", p.frame}};
        entry["peak_kb"] = p.memory ? nlohmann::ordered_json(p.memory->peak_kb) : nlohmann::ordered_json(nullptr);
        entry["resident_kb"] = p.memory ? nlohmann::ordered_json(p.memory->resident_kb) : nlohmann::ordered_json(nullptr);
        levels.push_back(entry);
        if (p.outcome == "cleared") ++cleared;
    }
    nlohmann::ordered_json memory = {{"first_minute", report(first_minute_)}, {"end", report(end_)}};
    if (first_minute_ && end_ && first_minute_->memory.peak_kb > 0)
        memory["peak_ratio"] = static_cast<double>(end_->memory.peak_kb) / static_cast<double>(first_minute_->memory.peak_kb);
    else
        memory["peak_ratio"] = nullptr;
    return {{"played", played_.size()},
            {"cleared", cleared},
            {"failed", static_cast<int>(played_.size()) - cleared},
            {"rounds", rounds_},
            {"levels", levels},
            {"memory", memory}};
}

}  // namespace game
