#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "xlib/json/serializer/x_json_serializer.h"

// The front end of the serializer road: fills an object from a JSON file or text, writes an
// object to a file or a text, and downloads a file. Every converting operation makes its own
// TJsonSerializer (GetSz), freed when the operation ends; read failures pass to the caller.
class TJSerial : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string WebRoot MEMBER WebRoot DESIGNABLE false)
    Q_PROPERTY(bool UseWebLoad MEMBER UseWebLoad DESIGNABLE false)

public:
    Q_INVOKABLE TJSerial();

    // A new serializer: with options, the public level when their LevelPublic is set, else the
    // published level, and those options; without, soLevel and `so` when set (else the
    // serializer's own defaults). Enumeration names are always on.
    std::unique_ptr<TJsonSerializer> GetSz(tSerializeroptions* options = nullptr) const;

    // The file's text (StringFromFile) without the white space outside string literals; empty
    // when the file does not exist or cannot be read.
    std::string LoadJSFile(const std::string& fn);
    // Fills `object` from the file. A file that gives no text (missing, unreadable, empty or
    // only white space) sends "Could not load = <fn>" at error level and leaves the object as it
    // was. The object is read from the file's own text (stripping would join "47 47" into 4747);
    // the answer is the stripped text.
    std::string Loadobject(QObject* object, const std::string& fn,
                           tSerializeroptions* options = nullptr);
    // Fills `object` from a JSON text; an empty text does nothing. Answers the stripped text.
    std::string LoadobjectJS(QObject* object, const std::string& json,
                             tSerializeroptions* options = nullptr);
    // Writes the object compact (plain printer) to the file; true when the file was written.
    bool SaveObject(QObject* object, const std::string& fn, tSerializeroptions* options = nullptr);
    // The same, indented, and the text handed back in `js`.
    bool SaveObjectGetJS(QObject* object, const std::string& fn, std::string& js,
                         tSerializeroptions* options = nullptr);
    // Indented escaped text, or empty on any failure.
    std::string GetJS(QObject* object, tSerializeroptions* options = nullptr);
    // Compact plain text, or empty on any failure.
    std::string GetJSRaw(QObject* object, tSerializeroptions* options = nullptr);
    // New options (the caller's) whose aObject is `object`.
    std::unique_ptr<tSerializeroptions> makeso(QObject* object) const;
    // The text without its double quotes.
    static std::string Clean(const std::string& text);
    // GET `aURL` through the downloader (its time-outs and size bound apply); status 200 saves
    // the body to `afn` and answers true ("Downloaded <url>"). Another status answers false
    // ("Failed to download <url>" at error level); a failed request or save false ("Error
    // downloading <why>").
    bool downloadfile(const std::string& aURL, const std::string& afn);

    TSerializeLevel soLevel = slPublishedProperty;
    tSerializeroptions* so = nullptr;  // not owned
    std::string WebRoot;               // stored only
    bool UseWebLoad = false;           // stored only

private:
    // The file's text into `original` and its stripped form; empty when there is none.
    std::string readStripped(const std::string& fn, std::string& original);
};

// The process-wide front end, made on first use and never freed.
TJSerial& GSZ();
