#pragma once

// The one lifetime rule for process-wide objects: each is made in place on its first use, in a
// NoDestructor, and never destroyed. Threads that run to the end (the log transport, the watch
// thread, pollers) may still reach it while static destructors run, and no order of destruction
// across files has to be right. What owns a thread, a socket or a file is stopped explicitly by
// the ordered shutdown in app/startup.cpp, never by a destructor at exit. Constants that are
// trivially destructible (constexpr tables, atomics, plain pointers) stay plain statics.
// LeakSanitizer reads the storage as a root, so what it holds is not reported as a leak.
// docs/map.md ("Process-wide objects") lists them.

#include <new>
#include <type_traits>
#include <utility>

namespace kq {

template <class T>
class NoDestructor {
public:
    template <class... Args>
    explicit NoDestructor(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

// No destructor means nothing is registered to run at exit.
static_assert(std::is_trivially_destructible_v<NoDestructor<std::pair<int, int>>>);

}  // namespace kq
