#pragma once
// What a looping autopilot has played: each level's outcome in order, and the process's memory a
// minute into the run and at its end, so a long run shows whether anything grows from lap to lap.
// Each entry also goes to the log as it happens.

#include "platform/device/process_memory.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace game {

class Laps {
public:
    // Game time by which the level scene and the menu have each loaded once: memory taken then is the
    // run's working set, which the end of the run is held against.
    static constexpr double first_minute = 60.0;

    struct Played {
        int level = 0;          // 1 to 10
        std::string outcome;    // "cleared" or "failed"
        double seconds = 0.0;   // what the level's clock ran, or the run's time where it has no clock
        int frame = 0;          // the frame the outcome showed on
        std::optional<ho::ProcessMemory> memory;  // as the outcome showed (filled in by played())
    };

    void played(Played level);
    // Called every frame: takes the first minute's figures once that much game time has passed.
    void tick(double unscaled_seconds, int frame);
    // At the end of the run.
    void finish(int frame);

    // The level after the last one cleared, from the first again after the tenth; `fallback` before
    // any level was cleared.
    int next_levelload(int fallback) const;

    nlohmann::ordered_json report() const;

private:
    struct Sample {
        int frame = 0;
        std::optional<ho::ProcessMemory> memory;
    };
    static nlohmann::ordered_json report(const std::optional<Sample>& sample);
    // The end's peak over the first minute's, once both are known.
    std::optional<double> peak_ratio() const;

    std::vector<Played> played_;
    int rounds_ = 0;  // times the tenth level was cleared
    std::optional<Sample> first_minute_;
    std::optional<Sample> end_;
};

}  // namespace game
