#pragma once

#include <QObject>
#include <atomic>

// Switches of the JSON layer (process-wide). Every run of xj / xjtoObject reads them.
extern std::atomic<bool> xJsonLog;              // trace the writer and reader, log the trace
extern std::atomic<bool> xJsonLogOnlyExcluded;  // trace only skipped properties
extern std::atomic<bool> xJsonLogEvents;        // trace event properties too
extern std::atomic<bool> xJsonExComps;          // component-valued properties by name

// The switches as published properties. Setting `log` also switches the six loggers of the
// JSON layer on or off (JSONLoggerNames).
class tXJGlobalSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool log READ log WRITE setlog)
    Q_PROPERTY(bool logonlyExcluded READ logonlyExcluded WRITE setlogonlyExcluded)
    Q_PROPERTY(bool logEvents READ logEvents WRITE setlogEvents)
    Q_PROPERTY(bool ExComps READ ExComps WRITE setExComps)

public:
    // Takes the current globals; `log` goes through its setter, so the loggers follow it.
    tXJGlobalSettings();

    bool log() const { return flog; }
    void setlog(bool value);
    bool logonlyExcluded() const { return flogonlyExcluded; }
    void setlogonlyExcluded(bool value);
    bool logEvents() const { return flogEvents; }
    void setlogEvents(bool value);
    bool ExComps() const { return fExComps; }
    void setExComps(bool value);

private:
    bool flog = false;
    bool flogonlyExcluded = false;
    bool flogEvents = false;
    bool fExComps = true;
};

namespace kq::settings {

// The delimiter of property paths ("root.Items.Item0.x").
inline constexpr char kPathDelimiter = '.';

// "XPersistence", "XJSONWriter", "XWriter", "XReader", "XJSONReader", "tXJOps".
inline constexpr const char* JSONLoggerNames[] = {"XPersistence", "XWriter",     "XReader",
                                                  "XJSONWriter",  "XJSONReader", "tXJOps"};

// Start-up of the JSON layer: tracing off and the six JSON loggers switched off, through the
// settings object it creates (xjGlobals). Calling it again does nothing.
void startJsonLayer();
// Frees the settings object; the switches keep their values.
void stopJsonLayer();

}  // namespace kq::settings

// The settings object; null before startJsonLayer and after stopJsonLayer.
tXJGlobalSettings* xjGlobals();
