#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <utility>

// Base of every object whose published properties are its persistent state: settings objects
// kept as JSON files in the folder "CFG" beside the executable, and data objects written as JSON
// (device information, HTTP request records, network-card facts).
//
// A descendant declares its state as Q_PROPERTY (see docs/reflected-classes.md), sets its
// defaults in its default constructor and is registered in the class registry at start-up.
// Load and Save run the JSON operations (xj / xjtoObject), which take turns across threads; one
// object is still not for two threads at once.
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

    // Fills the published properties from the file; false when the file is missing (logged
    // "AO.Load - file does not exist" at normal level) or cannot be read in full (logged
    // "AO.Load" at error level on this class's logger, with the reason: a pipe, a device, a
    // folder or a file over kq::settings::kMaxSettingsFileBytes is refused without waiting).
    // Properties the file does not set, and those after a failure, keep their values.
    bool Load();
    // Called as the last step of construction of an object made by class name (readers, the
    // class registry) or by createAO, after the constructor set the defaults; does nothing here,
    // for descendants. A constructor cannot call it: the object is not yet of its final class.
    virtual void AfterCreate();
    // The last step of construction: runs AfterCreate. The class registry's factory calls it;
    // code that constructs a TAO itself calls it when it wants the hook run.
    void AfterConstruction();

    // Writes the published properties to the file through a temporary file renamed over it, so
    // the old file stays whole when anything fails; true when the new file is in place. Saved
    // as every settings file is (kq::core::saveFileContents): a link is followed and the file it
    // names replaced, temporaries of dead writers removed, and a file whose permission bits
    // forbid us to write it (kq::core::isWriteProtected) is left as it is.
    // A failure is logged "AO.Save" at error level on this class's logger.
    bool Save();
    // Save, with the reason of a failure in `error` for a caller that shows it.
    bool Save(std::string& error);

private:
    // getfn, with the reason when the folder "CFG" cannot be made.
    QString settingsFile(std::string& error) const;

    QString fAOName;
    QString FAOIcon;
    QString Ffn;
    QString FAOG;
    QString Finfo;
};

namespace kq::settings {

// A new T (a TAO) whose construction ends with AfterConstruction, as for objects made by name.
template <class T, class... Args>
std::unique_ptr<T> createAO(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}

}  // namespace kq::settings
