#pragma once

#include <QObject>
#include <string>
#include <vector>

// A list of strings with options: kept sorted, compared in lower case, duplicates accepted or
// refused. The serializer road recognises it by its class name and fills it through Add.
class TXListString : public QObject {
    Q_OBJECT

public:
    // What Add does with a string the list already holds.
    enum class TDuplicates { dupIgnore, dupAccept, dupError };

    TXListString() = default;

    // `s` in lower case (ASCII letters) when fcasesensitive is set, else unchanged.
    std::string cs(const std::string& s) const;
    // The index of the first entry e with cs(e) == cs(s); -1 when there is none.
    int Indexof(const std::string& s) const;
    // Unless duplicates are accepted, a string the list holds already (Indexof) answers -1 and
    // is not added. Otherwise appends it, sorts the list (byte order) when fsorted is set, and
    // answers Indexof(s) after that.
    int Add(const std::string& s);

    int count() const { return static_cast<int>(items_.size()); }
    const std::string& at(int index) const { return items_[static_cast<std::size_t>(index)]; }
    const std::vector<std::string>& items() const { return items_; }
    void clear() { items_.clear(); }

    bool fsorted = false;
    // Set: entries are compared in lower case, so letter case is ignored.
    bool fcasesensitive = false;
    char fdelimNameValue = '=';
    TDuplicates fduplicates = TDuplicates::dupIgnore;
    char fdelimiter = ',';

private:
    std::vector<std::string> items_;
};
