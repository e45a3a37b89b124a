#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

// One entry of a file service's path map: a public URL prefix and the server folder it stands
// for, from a line "URL=folder".
class kqzPathMapItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string URL MEMBER URL)
    Q_PROPERTY(std::string Path MEMBER Path)
    Q_PROPERTY(std::string LocalPath MEMBER LocalPath)

public:
    // Filled from `aURLPath` when it is not empty.
    explicit kqzPathMapItem(const std::string& aURLPath = {});

    // Splits at the first "=": URL before it, Path after it. Without "=" nothing is set.
    void SetFromString(const std::string& s);

    std::string URL;
    std::string Path;
    std::string LocalPath;  // a local folder for the entry; nothing fills it
};

// A file service's path map: one line per entry, in the server's order, each line with its
// item. The first line's entry is a client's active root. Not thread-safe.
class kqzPathMap : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string PathMapS READ PathMapS WRITE SetPathMapS)
    Q_PROPERTY(int count READ count)
    Q_PROPERTY(std::string delim MEMBER delim)

public:
    struct Line {
        std::string text;
        std::unique_ptr<kqzPathMapItem> item;  // null until UpdatePathMap
    };

    kqzPathMap();
    ~kqzPathMap() override;

    // The lines joined by CR LF.
    std::string PathMapS() const;
    // Replaces every line by the lines of `text` (split at CR LF, LF or CR; a last line break
    // starts no line) and gives each its item.
    void SetPathMapS(const std::string& text);
    int count() const { return static_cast<int>(Pathmap.size()); }
    // Appends a line without an item.
    void addLine(const std::string& text);

    // Gives every line without an item one made from its text; other lines stay as they are.
    void UpdatePathMap();
    // The item of line `aIndex` (from 0); null out of range or before UpdatePathMap.
    kqzPathMapItem* pm(int aIndex) const;

    // Reads the lines from the file `fn`; false when it does not exist or cannot be read.
    bool Load(const std::string& unused = {});
    // Writes the lines to the file `fn`; failures are swallowed.
    void save(const std::string& unused = {});

    // For each entry in order, the first occurrence of its URL (letter case ignored) replaced
    // by its Path; then every "/" made "\".
    std::string toPath(const std::string& aURL) const;
    // For each entry in order, the first occurrence of its Path replaced by its URL; then every
    // "\" made "/".
    std::string toURL(const std::string& aPath) const;
    // For each entry in order, the first occurrence of its Path removed; an empty result is "\".
    std::string RemoveRoot(const std::string& aPath) const;

    std::vector<Line> Pathmap;
    std::string delim = "\\";
    std::string fn;
};
