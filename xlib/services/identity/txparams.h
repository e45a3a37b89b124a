#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "xlib/services/identity/command_line_parser.h"

// The command-line parameters, read once at start. Read-only after parsing, so any thread may
// read them.
class txParams : public QObject {
    Q_OBJECT
    Q_CLASSINFO("description", "JX7")
    Q_PROPERTY(std::string Command MEMBER Command_)
    Q_CLASSINFO("Command@positional", "1")
    Q_CLASSINFO("Command@help", "Command action.")
    Q_CLASSINFO("Command@valueName", "command-action")
    Q_PROPERTY(int sleepms MEMBER sleepms_)
    Q_CLASSINFO("sleepms@named", "sleepms")
    Q_CLASSINFO("sleepms@help", "sleep time")
    Q_CLASSINFO("sleepms@valueName", "ms")
    Q_PROPERTY(std::string folder MEMBER folder_)
    Q_CLASSINFO("folder@named", "folder")
    Q_CLASSINFO("folder@help", "Define local install folder.")
    Q_CLASSINFO("folder@valueName", "folder")
    Q_PROPERTY(bool Silent MEMBER Silent_)
    Q_CLASSINFO("Silent@help", "Silent mode.")
    Q_PROPERTY(bool noSplash MEMBER noSplash_)
    Q_CLASSINFO("noSplash@help", "No splash screen")
    Q_PROPERTY(bool noHide MEMBER noHide_)
    Q_CLASSINFO("noHide@help", "No Hide")
    Q_PROPERTY(bool show MEMBER show_)
    Q_CLASSINFO("show@help", "Show apps on start")

public:
    txParams();  // the defaults: empty texts, 0, false

    // Sets the parameters from the items after the program path. On a malformed line the
    // result carries the message to show (e.g. Parameter "sleepms" needs a numeric value).
    kq::services::CommandLineResult Parse(const std::vector<std::string>& items);

    const std::string& Command() const { return Command_; }
    int sleepms() const { return sleepms_; }
    const std::string& folder() const { return folder_; }
    bool Silent() const { return Silent_; }
    bool noSplash() const { return noSplash_; }
    bool noHide() const { return noHide_; }
    bool show() const { return show_; }
    bool Help() const { return Help_; }  // the help switch was given

    static std::string HelpText(const std::string& program);

private:
    std::string Command_;
    int sleepms_ = 0;
    std::string folder_;
    bool Silent_ = false;
    bool noSplash_ = false;
    bool noHide_ = false;
    bool show_ = false;
    bool Help_ = false;
};
