#include "platform/core/routine.h"

#include "platform/core/log.h"

#include <exception>

namespace ho {

void Routine::promise_type::unhandled_exception() {
    // The game throws nothing of its own; anything that escapes ends only this routine.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        log_error("routine ended by an exception: {}", e.what());
    } catch (...) {
        log_error("routine ended by an unknown exception");
    }
}

}  // namespace ho
