#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <string>

// A named information object for a user interface to show (txAppInfo: the application's facts).
// Objects are made and registered through txInfoMan::create, which owns them. The
// texts are locked: an entry is listed as soon as it is made, and its maker may still be filling
// it in on one thread while another reads the registry.
class txInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string name READ name WRITE setName)
    Q_PROPERTY(std::string xClass READ xClass WRITE setXClass)
    Q_PROPERTY(std::string icon READ icon WRITE setIcon DESIGNABLE false)

public:
    txInfo();
    ~txInfo() override;

    std::string name() const;
    void setName(const std::string& value);
    std::string xClass() const;
    void setXClass(const std::string& value);

    // The stored icon name when set; otherwise xClass + "-svg" when the icon store knows that
    // icon, else "x-svg". Computing it stores nothing.
    std::string icon() const;
    void setIcon(const std::string& value);

    QObject* DataObjectUI = nullptr;  // for a user interface to attach; not owned

private:
    mutable std::mutex mutex_;  // guards the texts below
    std::string name_;
    std::string xClass_;
    std::string icon_;
};

namespace kq::services {

// The two calls the registry needs from an icon store, which would live in a library above this
// one. This program has no icon store and its start-up installs none, so no icon is known (icon()
// falls back to "x-svg") and GetIcons does nothing; the same holds for a member left empty.
struct InfoIconHooks {
    std::function<bool(const std::string& iconName)> hasIcon;
    std::function<void()> getAllIcons;
};
void setInfoIconHooks(InfoIconHooks hooks);
bool infoIconKnown(const std::string& iconName);
void infoGetAllIcons();

}  // namespace kq::services
