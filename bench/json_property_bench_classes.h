#pragma once

#include <QObject>
#include <QStringList>
#include <string>

#include "platform/reflection/object_list.h"

// The property road's benchmark document: the token benchmark's items as reflected objects.
// Number lists have no property kind, so the child carries its list as texts.
class tBenchChild : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 depth MEMBER m_depth)
    Q_PROPERTY(QStringList list MEMBER m_list)
    Q_PROPERTY(std::string name MEMBER m_name)
public:
    qint64 m_depth = 0;
    QStringList m_list;
    std::string m_name;
};

class tBenchItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(tBenchChild* child READ child)
    Q_PROPERTY(bool flag MEMBER m_flag)
    Q_PROPERTY(qint64 id MEMBER m_id)
    Q_PROPERTY(std::string label MEMBER m_label)
    Q_PROPERTY(double score MEMBER m_score)
    Q_PROPERTY(QStringList tags MEMBER m_tags)
public:
    tBenchChild* child() { return &m_child; }
    tBenchChild m_child;
    bool m_flag = false;
    qint64 m_id = 0;
    std::string m_label;
    double m_score = 0;
    QStringList m_tags;
};

class tBenchDoc : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(TObjectList<tBenchItem>* items READ items)
public:
    int count() const { return static_cast<int>(m_items.count()); }
    TObjectList<tBenchItem>* items() { return &m_items; }
    TObjectList<tBenchItem> m_items;
};
