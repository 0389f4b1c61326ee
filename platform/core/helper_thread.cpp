#include "platform/core/helper_thread.h"

#include "platform/core/log.h"

#include <atomic>
#include <system_error>

namespace ho {
namespace {

std::atomic<bool> refused{false};
// One line for the whole run: a limit that refuses one thread refuses the next alike.
std::atomic<bool> reported{false};

}  // namespace

std::optional<std::thread> try_start_thread(const char* what, const std::function<void()>& work) {
    try {
        if (refused) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(work);
    } catch (const std::system_error& e) {
        if (!reported.exchange(true))
            log_warning("a helper thread for {} cannot be started ({}); the work is done on the calling thread", what,
                        e.what());
        return std::nullopt;
    }
}

void refuse_helper_threads(bool refuse) {
    refused = refuse;
    if (!refuse) reported = false;
}

}  // namespace ho
