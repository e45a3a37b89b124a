#pragma once

#include <QObject>
#include <QString>

// Base of every object whose published properties are its persistent state: settings objects
// kept as JSON files in the folder "CFG" beside the executable, and data objects written as JSON
// (device information, HTTP request records, network-card facts).
//
// A descendant declares its state as Q_PROPERTY (see docs/reflected-classes.md), sets its
// defaults in its default constructor and is registered in the class registry at start-up.
class TAO : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString AOG READ AOG)
    Q_PROPERTY(QString fn READ getfn WRITE setFn DESIGNABLE false)
    Q_PROPERTY(QString info READ GetInfo WRITE setInfo DESIGNABLE false)
    Q_PROPERTY(QString AOName READ GetAOName WRITE setAOName DESIGNABLE false)
    Q_PROPERTY(QString AOIcon READ AOIcon WRITE setAOIcon DESIGNABLE false)
    Q_PROPERTY(QString AOGS READ GetAOGS WRITE SetAOGS DESIGNABLE false)

public:
    explicit TAO(QObject* parent = nullptr);
    ~TAO() override;

    QString AOG() const { return FAOG; }

    // The settings file: `fn` when set, else <executable folder>/CFG/(<class name>).json; the
    // folder is created on every call.
    QString getfn() const;
    void setFn(const QString& value) { Ffn = value; }

    virtual QString GetInfo() const;  // `info`, or "()" when empty
    void setInfo(const QString& value) { Finfo = value; }
    virtual QString GetAOName() const;  // the name, or "(" + class name + ")" when empty
    void setAOName(const QString& value) { fAOName = value; }
    QString AOIcon() const { return FAOIcon; }
    void setAOIcon(const QString& value) { FAOIcon = value; }
    QString GetAOGS() const { return FAOG; }
    void SetAOGS(const QString& value) { FAOG = value; }

    // Fills the published properties from the file; false (and logged) when the file is
    // missing, unreadable or not valid JSON. Properties the file does not set keep their values.
    bool Load();
    // Writes the published properties to the file, replacing it atomically; true on success.
    bool Save();

private:
    QString fAOName;
    QString FAOIcon;
    QString Ffn;
    QString FAOG;
    QString Finfo;
};
