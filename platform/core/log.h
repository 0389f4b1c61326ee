#pragma once
// The platform log: the game's only way of reporting trouble. Lines go to every installed sink;
// the last lines are kept for the headless dump.

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ho {

enum class LogLevel { info, warning, error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void write(LogLevel level, std::string text);

    // While a hold is open on a thread, the lines written there wait in it until `write_held` writes
    // them, in their order. The advert networks' workers hold theirs until the frame joins them, so
    // where their lines fall in the log never depends on how the threads were timed.
    using Held = std::vector<LogLine>;
    class Hold {
    public:
        explicit Hold(Held& into);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Held* previous_;
    };
    static void write_held(Held lines);

    // Sinks are looked up by id so a test can remove the one it added.
    static int add_sink(Sink sink);
    static void remove_sink(int id);

    // Echo to stderr (on by default; the headless runner turns it off when it writes a log file).
    static void set_echo(bool on);

    // The most recent lines, oldest first, at most `keep_lines`.
    static std::vector<LogLine> recent();
    static void clear_recent();
    static constexpr std::size_t keep_lines = 50;
};

template <typename... Args>
void log_info(fmt::format_string<Args...> format, Args&&... args) {
    Log::write(LogLevel::info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void log_warning(fmt::format_string<Args...> format, Args&&... args) {
    Log::write(LogLevel::warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void log_error(fmt::format_string<Args...> format, Args&&... args) {
    Log::write(LogLevel::error, fmt::format(format, std::forward<Args>(args)...));
}

// Collects every line written while it lives; tests read what the game reported.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    std::vector<std::string> texts() const;
    bool contains(std::string_view fragment) const;
    std::size_t count(std::string_view fragment) const;
    std::size_t errors() const;
    void clear() { lines_.clear(); }

private:
    int sink_id_;
    std::vector<LogLine> lines_;
};

const char* to_string(LogLevel level);

}  // namespace ho
