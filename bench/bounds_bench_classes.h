/*
 * Declares the QObject types the bounds benchmark reads and writes through their Q_PROPERTY names.
 * tBoundsHosts exposes a dictionary of tBoundsHost values as Hosts, and tBoundsMany a list of
 * tBoundsHolder items, each owning one tBoundsChild. The Q_INVOKABLE default constructors let the
 * item types be made by name once registered.
 */
#pragma once

#include <QObject>
#include <string>

#include "platform/reflection/object_dictionary.h"
#include "platform/reflection/object_list.h"

// The value of a dictionary entry the property road reads.
class tBoundsHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string host MEMBER m_host)
    Q_PROPERTY(int port MEMBER m_port)
public:
    Q_INVOKABLE tBoundsHost() = default;
    std::string m_host = "localhost";
    int m_port = 0;
};

class tBoundsHosts : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectDictionary<tBoundsHost>* Hosts READ Hosts)
public:
    TObjectDictionary<tBoundsHost>* Hosts() { return &m_hosts; }
    TObjectDictionary<tBoundsHost> m_hosts;
};

// Many objects for the second serializer, each holding one more.
class tBoundsChild : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER m_value)
    Q_PROPERTY(std::string Label MEMBER m_label)
    Q_PROPERTY(bool Flag MEMBER m_flag)
public:
    Q_INVOKABLE tBoundsChild() = default;
    explicit tBoundsChild(QObject* parent) : QObject(parent) {}
    int m_value = 1;
    std::string m_label = "child";
    bool m_flag = false;
};

class tBoundsHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(tBoundsChild* Child MEMBER m_child)
public:
    Q_INVOKABLE tBoundsHolder() = default;
    // Made with this holder as its Qt parent, so it dies with the holder; each item is therefore
    // two objects.
    tBoundsChild* m_child = new tBoundsChild(this);
};

class tBoundsMany : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectList<tBoundsHolder>* Items MEMBER m_items)
public:
    Q_INVOKABLE tBoundsMany() = default;
    // Parented the same way, so the list lives and dies with its tBoundsMany.
    TObjectList<tBoundsHolder>* m_items = new TObjectList<tBoundsHolder>(this);
};
