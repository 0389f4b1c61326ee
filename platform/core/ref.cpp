#include "platform/core/ref.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

namespace ho::detail {

namespace {

// Blocks of one size handed out from large chunks in order, freed ones reused first. Objects may be
// made on a loading thread, so it is locked; a token is made once per object, not per frame.
class TokenPool {
public:
    static constexpr std::size_t step = alignof(std::max_align_t) < 8 ? alignof(std::max_align_t) : 8;
    static constexpr std::size_t largest = 64;

    void* allocate(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        SizeClass& c = classes_[index(bytes)];
        if (c.free) {
            Free* f = c.free;
            c.free = f->next;
            return f;
        }
        const std::size_t size = (index(bytes) + 1) * step;
        if (c.left < size) {
            c.next = static_cast<char*>(::operator new(chunk));
            chunks_.push_back(c.next);
            c.left = chunk;
        }
        void* p = c.next;
        c.next += size;
        c.left -= size;
        return p;
    }

    void free(void* p, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        SizeClass& c = classes_[index(bytes)];
        c.free = new (p) Free{c.free};
    }

    static std::size_t index(std::size_t bytes) { return (bytes + step - 1) / step - 1; }

private:
    static constexpr std::size_t chunk = 64 * 1024;
    struct Free {
        Free* next;
    };
    struct SizeClass {
        Free* free = nullptr;
        char* next = nullptr;
        std::size_t left = 0;
    };
    std::mutex mutex_;
    std::vector<void*> chunks_;  // kept, as tokens live as long as the program may
    std::array<SizeClass, largest / step> classes_{};
};

// Never destroyed: objects held in statics give their tokens back after main returns.
TokenPool& pool() {
    static TokenPool* p = new TokenPool;
    return *p;
}

bool pooled(std::size_t bytes) { return bytes > 0 && bytes <= TokenPool::largest; }

}  // namespace

void* allocate_token(std::size_t bytes) { return pooled(bytes) ? pool().allocate(bytes) : ::operator new(bytes); }

void free_token(void* token, std::size_t bytes) {
    if (pooled(bytes))
        pool().free(token, bytes);
    else
        ::operator delete(token);
}

}  // namespace ho::detail
