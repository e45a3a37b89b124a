/*
 * Declares one test component whose Qt properties cover scalars, an enum and a flag set, nested
 * and referenced objects, containers and a method value. The containers and the nested Net, Icon
 * and Font have READ getters only, which answer the address of a member, so a reader must fill
 * those objects in place. Spare, Focus and Peer are plain pointers set through MEMBER and start as
 * null.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

#include "platform/reflection/collection.h"
#include "platform/reflection/object_dictionary.h"
#include "platform/reflection/object_list.h"
#include "platform/reflection/plain_list.h"
#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"
#include "platform/reflection/tmethod.h"
#include "platform/reflection/value_lists.h"
#include "platform/reflection/xbitmap.h"
#include "x_io_classes.h"
#include "x_links_classes.h"
#include "x_test_classes.h"

// A property of every kind the property road writes and reads back: each scalar kind, nested
// objects, every container, an event, a font, a component held by name and an object held by
// reference. A component itself (like a form), it owns the components its Focus may name.
class tXEvery : public TComponent {
    Q_OBJECT
public:
    // Q_ENUM records the names of Mode in the meta-object, so the value can be looked up by its
    // name.
    enum Mode { mdOff, mdSlow, mdFast };
    Q_ENUM(Mode)
    enum Option { opA = 1 << 0, opB = 1 << 1, opC = 1 << 2 };
    // The option values are single bits, 1, 2 and 4, so opA with opC combined gives 5.
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    Q_PROPERTY(int Int MEMBER m_int)
    Q_PROPERTY(unsigned UInt MEMBER m_uint)
    Q_PROPERTY(short Short MEMBER m_short)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(float Scale MEMBER m_scale)
    Q_PROPERTY(TDateTime When MEMBER m_when)
    Q_PROPERTY(TAlphaColor Tint MEMBER m_tint)
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(std::string Host MEMBER m_host)
    Q_PROPERTY(QChar Letter MEMBER m_letter)
    Q_PROPERTY(bool On MEMBER m_on)
    Q_PROPERTY(Mode Mode MEMBER m_mode)
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    Q_PROPERTY(QStringList Lines MEMBER m_lines)
    Q_PROPERTY(tXNested* Net READ Net)
    Q_PROPERTY(tXNested* Spare MEMBER m_spare)
    Q_PROPERTY(TObjectList<tXPart>* Parts READ Parts)
    Q_PROPERTY(XStringList* Names READ Names)
    Q_PROPERTY(XIntegerList* Ports READ Ports)
    Q_PROPERTY(XDoubleList* Weights READ Weights)
    Q_PROPERTY(TStrings* Notes READ Notes)
    Q_PROPERTY(TObjectDictionary<tXNested>* Hosts READ Hosts)
    Q_PROPERTY(TList* Things READ Things)
    Q_PROPERTY(TCollectionOf<tXPart>* Slots READ Slots)
    Q_PROPERTY(XBitmap* Icon READ Icon)
    Q_PROPERTY(TMethod onPing MEMBER m_onPing)
    Q_PROPERTY(TFont* Font READ Font)
    Q_PROPERTY(TComponent* Focus MEMBER m_focus)
    Q_PROPERTY(tXShared* Peer MEMBER m_peer)

public:
    // The two children are parented to this object, so Qt deletes them along with it. Their names
    // are what Focus may refer to.
    tXEvery() {
        for (const char* name : {"Child1", "Child2"}) {
            auto* child = new TComponent;
            child->setParent(this);
            child->setObjectName(name);
        }
    }

    Options options() const { return m_options; }
    void setOptions(Options v) { m_options = v; }
    tXNested* Net() { return &m_net; }
    TObjectList<tXPart>* Parts() { return &m_parts; }
    XStringList* Names() { return &m_names; }
    XIntegerList* Ports() { return &m_ports; }
    XDoubleList* Weights() { return &m_weights; }
    TStrings* Notes() { return &m_notes; }
    TObjectDictionary<tXNested>* Hosts() { return &m_hosts; }
    TList* Things() { return &m_things; }
    TCollectionOf<tXPart>* Slots() { return &m_slots; }
    XBitmap* Icon() { return &m_icon; }
    TFont* Font() { return &m_font; }

    int m_int = 0;
    unsigned m_uint = 0;
    short m_short = 0;
    qint64 m_big = 0;
    double m_ratio = 0;
    float m_scale = 0;
    TDateTime m_when;
    TAlphaColor m_tint;
    QString m_text;
    std::string m_host;
    QChar m_letter = u'a';
    bool m_on = false;
    Mode m_mode = mdOff;
    Options m_options;
    QStringList m_lines;
    tXNested m_net;
    // Spare starts out null, unlike Net, which always answers the embedded m_net.
    tXNested* m_spare = nullptr;
    TObjectList<tXPart> m_parts;
    XStringList m_names;
    XIntegerList m_ports;
    XDoubleList m_weights;
    TStrings m_notes;
    TObjectDictionary<tXNested> m_hosts;
    TList m_things;
    TCollectionOf<tXPart> m_slots;
    XBitmap m_icon;
    TMethod m_onPing;
    TFont m_font;
    TComponent* m_focus = nullptr;
    tXShared* m_peer = nullptr;

public slots:
    // The empty slot gives the class a method that can be found through its meta-object by name.
    void Ping(QObject*) {}
};
// Q_DECLARE_OPERATORS_FOR_FLAGS sits outside the class so that opA | opB yields Options rather
// than int.
Q_DECLARE_OPERATORS_FOR_FLAGS(tXEvery::Options)
