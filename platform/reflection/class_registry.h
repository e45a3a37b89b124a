#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kq::refl {

// Start-up fault: a second class under a name already taken.
class RegistryError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class CreateError {
    None,
    NotFound,      // Type "X" not found
    NotAClass,     // Type "X" is not an class type (a known type that is no class)
    WrongBase,     // Type "X" does not inherit from B
    NotSupported,  // Type "X" not supported (registered, but cannot be created)
};

struct CreateResult {
    std::unique_ptr<QObject> object;  // set exactly when error is None
    CreateError error = CreateError::None;
    std::string message;  // the reader's error text, empty on success

    explicit operator bool() const { return object != nullptr; }
};

// Classes that readers may create by name. Filled explicitly at start-up; lookups and creation
// are safe from any thread. Names are compared with ASCII letters ignoring case, so "TKQZCFG"
// finds tKQZCFG, and two classes whose names differ only in case cannot both be registered.
class ClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    // Registers T under its class name, created by its default constructor (which sets the
    // defaults) followed by its public AfterConstruction() when it has one, the last step of
    // construction that a constructor cannot take (it may call virtual functions of the class
    // made); a T without a default constructor is registered as not creatable. Registering the
    // same class again has no effect; another class under a taken name throws RegistryError.
    template <class T>
    void add() {
        static_assert(std::is_base_of_v<QObject, T>, "only QObject classes are reflected");
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            add(T::staticMetaObject, [] {
                std::unique_ptr<T> object(new T());
                if constexpr (requires(T & t) { t.AfterConstruction(); })
                    object->AfterConstruction();
                return std::unique_ptr<QObject>(std::move(object));
            });
        } else {
            add(T::staticMetaObject, Factory{});
        }
    }
    // `factory` may be empty: known by name but not creatable.
    void add(const QMetaObject& cls, Factory factory);

    const QMetaObject* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    // A new object of the class registered under `name`, which must be `base` or derive from it
    // when `base` is given. On failure the result carries the error and its text; a name that is
    // not registered but names another type Qt knows (int, TDateTime, an enumeration) is not a
    // class rather than not found.
    CreateResult create(std::string_view name, const QMetaObject* base = nullptr) const;
    template <class Base>
    CreateResult create(std::string_view name) const {
        return create(name, &Base::staticMetaObject);
    }

private:
    struct Entry {
        std::string name;
        const QMetaObject* cls;
        Factory factory;
    };
    const Entry* findLocked(std::string_view name) const;

    mutable std::shared_mutex mutex_;
    std::vector<Entry> entries_;
};

// The process's registry, created empty on first use; the start-up fills it explicitly.
ClassRegistry& classRegistry();

// The reader's error texts.
std::string notFoundText(std::string_view name);  // Type "X" not found
std::string wrongBaseText(std::string_view name,
                          std::string_view base);     // ... does not inherit from B
std::string notSupportedText(std::string_view name);  // Type "X" not supported
std::string notAClassText(std::string_view name);     // Type "X" is not an class type

}  // namespace kq::refl
