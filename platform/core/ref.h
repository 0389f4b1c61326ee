#pragma once
// A reference to a scene object or component that reads as empty once its target is gone, so a field
// that outlives what it points at can be checked instead of dangling.

#include <cstddef>
#include <memory>

namespace ho {

namespace detail {

// Every Ref reads its target's token. Tokens come from one pool, in the order they are made, so
// the tokens of a creature's objects and components lie together: a frame that checks its
// references reads a few cache lines instead of one a reference.
void* allocate_token(std::size_t bytes);
void free_token(void* token, std::size_t bytes);

template <typename T>
struct TokenAllocator {
    using value_type = T;
    TokenAllocator() = default;
    template <typename U>
    TokenAllocator(const TokenAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_token(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { free_token(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TokenAllocator<U>&) const { return true; }
};

inline std::shared_ptr<char> make_token() { return std::allocate_shared<char>(TokenAllocator<char>{}, 0); }

}  // namespace detail

// Carried by everything a Ref can point at; the token dies with its owner.
class Lifetime {
public:
    Lifetime() = default;
    // A copy is a new thing with a life of its own.
    Lifetime(const Lifetime&) : token_(detail::make_token()) {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    std::weak_ptr<char> lifetime_token() const { return token_; }

private:
    std::shared_ptr<char> token_ = detail::make_token();
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <typename U>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), token_(other.token_) {}

    void reset(T* target = nullptr) {
        ptr_ = target;
        token_ = target ? target->lifetime_token() : std::weak_ptr<char>{};
    }

    T* get() const { return token_.expired() ? nullptr : ptr_; }
    explicit operator bool() const { return get() != nullptr; }
    // Callers check before they dereference; a missing target is an authoring error they report.
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    template <typename U>
    friend class Ref;
    T* ptr_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace ho
