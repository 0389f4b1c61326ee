#include "platform/core/text_file.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ho {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    return "is not a plain file";
}

std::string too_long(std::size_t max_bytes) {
    const std::string most = max_bytes >= (1u << 20) ? fmt::format("{} MB", max_bytes >> 20) : fmt::format("{} KB", max_bytes >> 10);
    return fmt::format("is longer than {}, more than any such file the game reads", most);
}

}  // namespace

std::optional<std::string> not_a_plain_file(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
    return kind_of(info.st_mode);
}

std::optional<std::string> read_text_file(const std::filesystem::path& file, std::string& why, std::size_t max_bytes) {
    // Without blocking: opening a FIFO to read otherwise waits for a writer that may never come. The
    // type is judged on what was opened, so the file cannot be swapped between a look and the open.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = kind_of(info.st_mode);
        return std::nullopt;
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        why = too_long(max_bytes);
        return std::nullopt;
    }
    // Read in pieces rather than trusting the size: a file may grow while it is read.
    std::string text;
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::string("could not be read to the end (") + std::strerror(errno) + ")";
            return std::nullopt;
        }
        if (got == 0) return text;
        if (static_cast<std::size_t>(got) > max_bytes - text.size()) {
            why = too_long(max_bytes);
            return std::nullopt;
        }
        text.append(piece, static_cast<std::size_t>(got));
    }
}

}  // namespace ho
