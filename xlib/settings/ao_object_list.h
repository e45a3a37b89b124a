#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/reflection/object_list.h"
#include "xlib/settings/tao.h"

// The item type named by a generic list class name: the text between the first "<" and the
// next ">", with everything up to and including its first "." removed once.
// "taObjectList<x.fs.types.kqzFile>" gives "fs.types.kqzFile". Without "<", the text before
// the first ">" (empty when there is none); with "<" but no later ">", empty.
std::string GetGenericListType(std::string_view name);

// Owning list of TAO objects of one class; the reader empties it and refills it with items made
// by their class's default constructor.
template <class T>
class taObjectList : public TObjectList<T> {
    static_assert(std::is_base_of_v<TAO, T>, "taObjectList holds TAO objects");

public:
    using TObjectList<T>::TObjectList;

    // "taObjectList<" + item class name + ">".
    static std::string listClassName() {
        return std::string("taObjectList<") + T::staticMetaObject.className() + ">";
    }
    // The data-service table the list is filled from: `aName`, else its item type.
    static std::string tableName(std::string_view aName = {}) {
        return aName.empty() ? GetGenericListType(listClassName()) : std::string(aName);
    }
};
