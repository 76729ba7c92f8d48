#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Platform {

// Intrusive strong reference to a Platform::Object (or anything with
// retain()/release()). Null by default; copying retains, destruction releases.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : p_(p) { if (p_) p_->retain(); }
    Ref(const Ref& o) noexcept : p_(o.p_) { if (p_) p_->retain(); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) { if (p_) p_->retain(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.leak()) {}
    ~Ref() { if (p_) p_->release(); }

    Ref& operator=(const Ref& o) noexcept { Ref(o).swap(*this); return *this; }
    Ref& operator=(Ref&& o) noexcept { Ref(std::move(o)).swap(*this); return *this; }
    Ref& operator=(T* p) noexcept { Ref(p).swap(*this); return *this; }
    Ref& operator=(std::nullptr_t) noexcept { Ref().swap(*this); return *this; }

    // Takes over a reference the caller holds (one given up with leak()).
    static Ref adopt(T* p) noexcept { Ref r; r.p_ = p; return r; }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Gives up ownership without releasing.
    T* leak() noexcept { T* p = p_; p_ = nullptr; return p; }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.p_ == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Makes a new object and takes its first reference (objects start at a count of 0).
template <class T, class... Args>
Ref<T> make(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

template <class T, class U>
Ref<T> ref_cast(const Ref<U>& r) noexcept
{
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

} // namespace Platform

template <class T>
struct std::hash<Platform::Ref<T>> {
    std::size_t operator()(const Platform::Ref<T>& r) const noexcept { return std::hash<T*>()(r.get()); }
};
