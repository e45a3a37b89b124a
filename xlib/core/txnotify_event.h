#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>

class QObject;

// A notify handler: a method of an object (or a plain function) taking the Sender. Two handlers
// are equal when they name the same code on the same object, which is what lets a handler list
// refuse duplicates and remove by value.
class txNotifyEvent {
public:
    txNotifyEvent() = default;

    template <class C>
    txNotifyEvent(C* object, void (C::*method)(QObject*))
        : object_(object), invoker_(&invokeMethod<C>) {
        static_assert(sizeof(method) <= sizeof(code_), "method pointer too wide");
        std::memcpy(code_.data(), &method, sizeof(method));
    }

    txNotifyEvent(void (*function)(QObject*)) : invoker_(&invokeFunction) {  // NOLINT: implicit
        static_assert(sizeof(function) <= sizeof(code_), "function pointer too wide");
        std::memcpy(code_.data(), &function, sizeof(function));
    }

    explicit operator bool() const { return invoker_ != nullptr; }
    void operator()(QObject* sender) const {
        if (invoker_) invoker_(*this, sender);
    }
    friend bool operator==(const txNotifyEvent& a, const txNotifyEvent& b) {
        return a.object_ == b.object_ && a.invoker_ == b.invoker_ && a.code_ == b.code_;
    }

private:
    using Invoker = void (*)(const txNotifyEvent&, QObject*);

    template <class C>
    static void invokeMethod(const txNotifyEvent& self, QObject* sender) {
        void (C::*method)(QObject*);
        std::memcpy(&method, self.code_.data(), sizeof(method));
        (static_cast<C*>(self.object_)->*method)(sender);
    }
    static void invokeFunction(const txNotifyEvent& self, QObject* sender) {
        void (*function)(QObject*);
        std::memcpy(&function, self.code_.data(), sizeof(function));
        function(sender);
    }

    void* object_ = nullptr;
    Invoker invoker_ = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> code_{};
};
