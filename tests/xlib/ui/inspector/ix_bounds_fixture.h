#pragma once

// A settings object whose numbers declare the bounds editors keep to.

#include <QObject>

class tIxBounded : public QObject {
    Q_OBJECT
    Q_PROPERTY(int port MEMBER m_port)
    Q_PROPERTY(double Gain MEMBER m_gain)
    Q_PROPERTY(int Free MEMBER m_free)
    Q_PROPERTY(int Level MEMBER m_level)
    Q_CLASSINFO("port@min", "1")
    Q_CLASSINFO("port@max", "65535")
    Q_CLASSINFO("Gain@min", "-1.5")
    Q_CLASSINFO("Level@max", "10")

public:
    int m_port = 4747;
    double m_gain = 0;
    int m_free = 0;
    int m_level = 0;
};
