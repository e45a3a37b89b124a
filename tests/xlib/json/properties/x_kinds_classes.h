/*
 * Declares a test object with one property of each container kind: string, integer and double
 * lists, a string list, a dictionary, a plain list, a collection and a bitmap. Each container is a
 * member whose getter returns its address, so the reader fills the existing object in place.
 * Missing holds a null list pointer, and the int Tail lets tests see reading continue after a
 * failed member.
 */
#pragma once

#include <QObject>
#include <QString>

#include "platform/reflection/collection.h"
#include "platform/reflection/object_dictionary.h"
#include "platform/reflection/plain_list.h"
#include "platform/reflection/value_lists.h"
#include "platform/reflection/xbitmap.h"
#include "x_test_classes.h"

// One property of every container kind, each created with its owner; declared out of the
// settings-file order.
class tXKinds : public QObject {
    Q_OBJECT
    Q_PROPERTY(XStringList* Names READ Names)
    Q_PROPERTY(XIntegerList* Ports READ Ports)
    Q_PROPERTY(XDoubleList* Weights READ Weights)
    Q_PROPERTY(TStrings* Notes READ Notes)
    Q_PROPERTY(TObjectDictionary<tXNested>* Hosts READ Hosts)
    Q_PROPERTY(TList* Things READ Things)
    Q_PROPERTY(TCollectionOf<tXPart>* Slots READ Slots)
    Q_PROPERTY(XBitmap* Icon READ Icon)
    Q_PROPERTY(XStringList* Missing MEMBER m_missing)
    Q_PROPERTY(int Tail MEMBER m_tail)

public:
    // The getters hand out members, so every container is created and destroyed with its tXKinds.
    XStringList* Names() { return &m_names; }
    XIntegerList* Ports() { return &m_ports; }
    XDoubleList* Weights() { return &m_weights; }
    TStrings* Notes() { return &m_notes; }
    TObjectDictionary<tXNested>* Hosts() { return &m_hosts; }
    TList* Things() { return &m_things; }
    TCollectionOf<tXPart>* Slots() { return &m_slots; }
    XBitmap* Icon() { return &m_icon; }

    XStringList m_names;
    XIntegerList m_ports;
    XDoubleList m_weights;
    TStrings m_notes;
    TObjectDictionary<tXNested> m_hosts;
    TList m_things;
    TCollectionOf<tXPart> m_slots;
    XBitmap m_icon;
    XStringList* m_missing = nullptr;  // no list object: a value for it cannot be read
    int m_tail = 0;
};
