#pragma once

#include <QObject>
#include <QString>

// An item of the inspector benchmark's list.
class tIxBenchRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int size MEMBER m_size)
    Q_PROPERTY(bool enabled MEMBER m_enabled)
public:
    QString m_name;
    int m_size = 0;
    bool m_enabled = true;
};
