#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace ho {
namespace {

// Ad callbacks may log from their worker thread before handing work over, so the log is locked.
struct LogState {
    std::mutex mutex;
    // Sinks run outside `mutex` (one may read the recent lines) but one line at a time: a capture's
    // list or a log file is not safe to write from two worker threads at once. Recursive, so a
    // sink that itself logs does not stop the game.
    std::recursive_mutex sink_calls;
    std::vector<std::pair<int, Log::Sink>> sinks;
    std::deque<LogLine> recent;
    int next_id = 1;
    bool echo = true;
};

LogState& state() {
    static LogState s;
    return s;
}

thread_local Log::Held* held_lines = nullptr;

void write_line(LogLine line) {
    LogState& s = state();
    std::vector<Log::Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        s.recent.push_back(line);
        while (s.recent.size() > Log::keep_lines) s.recent.pop_front();
        sinks.reserve(s.sinks.size());
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
        if (s.echo) std::fprintf(stderr, "[%s] %s\n", to_string(line.level), line.text.c_str());
    }
    std::lock_guard calls(s.sink_calls);
    for (auto& sink : sinks) sink(line);
}

}  // namespace

const char* to_string(LogLevel level) {
    switch (level) {
        case LogLevel::info: return "info";
        case LogLevel::warning: return "warning";
        case LogLevel::error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string text) {
    LogLine line{level, std::move(text)};
    if (held_lines) {
        held_lines->push_back(std::move(line));
        return;
    }
    write_line(std::move(line));
}

Log::Hold::Hold(Held& into) : previous_(held_lines) { held_lines = &into; }
Log::Hold::~Hold() { held_lines = previous_; }

void Log::write_held(Held lines) {
    for (LogLine& line : lines) write_line(std::move(line));
}

int Log::add_sink(Sink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.next_id++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::remove_sink(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::set_echo(bool on) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

std::vector<LogLine> Log::recent() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return {s.recent.begin(), s.recent.end()};
}

void Log::clear_recent() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.recent.clear();
}

LogCapture::LogCapture() {
    sink_id_ = Log::add_sink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { Log::remove_sink(sink_id_); }

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& line : lines_) out.push_back(line.text);
    return out;
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

std::size_t LogCapture::count(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& line : lines_)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

std::size_t LogCapture::errors() const {
    std::size_t n = 0;
    for (const auto& line : lines_)
        if (line.level == LogLevel::error) ++n;
    return n;
}

}  // namespace ho
