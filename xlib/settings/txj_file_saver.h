#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "xlib/settings/txjsaver.h"

// The default storage back end: JSON files kept as settings objects keep theirs. An item goes to
// "(<name>).json" in the folder (by default "CFG" beside the executable, made when missing),
// where the name is the one asked for, else the item's class name; a file name given instead is
// taken relative to the folder (an absolute one as it is). Files are saved as settings files are
// (kq::core::saveFileContents: replaced whole, a link followed, a read-only file left as it is),
// and a file is read as a settings file (byte-order mark, UTF-8 or Latin-1) of at most
// kMaxFileBytes, counted while reading; a pipe, a device or a folder is refused.
// Failures are logged on this class's logger at error level; a missing file at normal level.
class txjFileSaver : public txjSaver {
    Q_OBJECT

public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    txjFileSaver();
    ~txjFileSaver() override;

    // The folder the files go to; empty means "CFG" beside the executable.
    QString folder() const;
    void setFolder(const QString& folder) { folder_ = folder; }

    // The file for `afn`, else for the name `key`: folder/(key).json. Empty when neither is given.
    QString fileFor(const QString& afn, std::string_view key) const;

    bool SaveItemToFile(tXJItem& aitem, const QString& afn, std::string_view aname) override;
    // The items a SaveAllToSingleFile wrote; `items` is left as it was when the file cannot be
    // read in full.
    bool LoadMeta(const QString& afn) override;
    // Each item to its own file, named after its class; when several items are of one class,
    // after its class and the item's name, "(<class>.<name>).json".
    bool SaveAllToFiles() override;
    // {"items":[...]}: each item's published properties, its JSON text among them.
    bool SaveAllToSingleFile(const QString& afn) override;
    std::string LoadItemFromFile(const QString& afn, std::string_view aname) override;

private:
    bool writeFile(const QString& file, const std::string& text, std::string_view op);
    // The file's text as UTF-8; false (logged) when it is missing or cannot be read.
    bool readFile(const QString& file, std::string& text, std::string_view op);

    QString folder_;
};
