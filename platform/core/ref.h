#pragma once
// A reference to a scene object or component that reads as empty once its target is gone, so a field
// that outlives what it points at can be checked instead of dangling.

#include <memory>

namespace ho {

// Carried by everything a Ref can point at; the token dies with its owner.
class Lifetime {
public:
    Lifetime() = default;
    // A copy is a new thing with a life of its own.
    Lifetime(const Lifetime&) : token_(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    std::weak_ptr<char> lifetime_token() const { return token_; }

private:
    std::shared_ptr<char> token_ = std::make_shared<char>(0);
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
