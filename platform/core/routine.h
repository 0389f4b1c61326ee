#pragma once
// Timed routines: C++20 coroutines owned by a component. A routine waits one frame
// (`co_await next_frame()`) or some seconds of scaled game time (`co_await wait_seconds(s)`), so a
// time scale of 0 holds it. The world resumes due routines after the frame's updates; a routine
// stops for good when its object is deactivated or destroyed.
//
//   ho::Routine Door::swing() {
//       open = true;
//       co_await ho::wait_seconds(2.0f);
//       open = false;
//   }
//   start_routine(swing());

#include <coroutine>
#include <utility>

namespace ho {

enum class RoutineWait { none, frame, seconds };

class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::none;
        float wait_seconds = 0.0f;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::frame; }
    void await_resume() const noexcept {}
};

struct WaitSecondsAwaiter {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = RoutineWait::seconds;
        h.promise().wait_seconds = seconds;
    }
    void await_resume() const noexcept {}
};

inline NextFrameAwaiter next_frame() { return {}; }
inline WaitSecondsAwaiter wait_seconds(float seconds) { return {seconds}; }

// Names one started routine so its owner can stop it early.
struct RoutineId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

}  // namespace ho
