#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>

// One registered control: its id, its lower-case name and the control itself (null once the
// control is destroyed).
struct txControlID {
    std::uint64_t Guid = 0;
    QString xName;
    QPointer<QWidget> Control;
};

// A registry of named child controls: a control is found by its name within a parent.
// UI thread only.
class txControlLookup {
public:
    // The low 32 bits of the processor's time-stamp counter.
    static std::uint64_t GetGuid();

    // The entry of the control; with doCreate a new entry is made for an unknown control,
    // otherwise "Not found" is logged and null answered.
    txControlID* GetID(QWidget* control, bool doCreate);
    // Registers the control under its parent and name (names match without regard to case).
    // Logs "parent not assigned" for a control without a parent.
    void Setname(QWidget* control, const QString& name);
    // The control registered under name within parent, or null.
    QWidget* Find(const QString& name, QWidget* parent);
    QString Getname(QWidget* control);

    int count() const { return int(ids_.size()); }
    // Entries whose control is gone.
    int DeadCount() const;
    // Entries stay for the life of the registry.
    void clear() {}

private:
    QString Key(QWidget* parent, const QString& name);
    QString NewIdKey();

    std::map<QString, txControlID> ids_;
};

// The process-wide registry, created on first use.
txControlLookup& xLookup();
