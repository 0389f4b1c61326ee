#pragma once
// The local networks' sense of time: seconds of real (unscaled) frame time, so a paused game still
// gets its adverts loaded, and a headless run's fixed frame time gives the same frames every run.
// Work falls due at the start of a frame, on the main thread.

#include <functional>
#include <vector>

namespace ho {

class AdClock {
public:
    double now() const { return now_; }

    // Runs, in order of falling due (then of asking), what is due once `seconds` more have passed;
    // then every per-frame hook. Work asked for meanwhile waits for the next advance.
    void advance(double seconds);

    void after(double seconds, std::function<void()> work);
    // A hook run at every advance until removed by its id.
    int each_frame(std::function<void()> hook);
    void remove(int id);

private:
    struct Due {
        double at;
        unsigned long long order;
        std::function<void()> work;
    };
    struct Hook {
        int id;
        std::function<void()> run;
    };
    double now_ = 0.0;
    unsigned long long next_order_ = 0;
    std::vector<Due> due_;
    std::vector<Hook> hooks_;
    int next_hook_ = 1;
};

}  // namespace ho
