#pragma once

#include <mutex>
#include <utility>

namespace kq::core {

// A value and the lock that guards it, in one object: every access takes the lock for that
// access only, so no caller can read or write the value without it, and none can hold it across
// a call out. For state that two threads share member by member (the update thread's settings
// and results, read by the UI).
template <class T>
class Synchronized {
public:
    Synchronized() = default;
    explicit Synchronized(T value) : value_(std::move(value)) {}
    Synchronized(const Synchronized&) = delete;
    Synchronized& operator=(const Synchronized&) = delete;

    // A copy of the value.
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Runs `f` on the value under the lock and answers what it answers; `f` must not call out.
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    // One member of the value, read or written under the lock: `state.read(&State::count)`.
    template <class M>
    M read(M T::*member) const {
        std::lock_guard lock(mutex_);
        return value_.*member;
    }
    template <class M, class V>
    void write(M T::*member, V&& value) {
        std::lock_guard lock(mutex_);
        value_.*member = std::forward<V>(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace kq::core
