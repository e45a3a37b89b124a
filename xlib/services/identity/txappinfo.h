#pragma once

#include <string>

#include "xlib/services/identity/app_process.h"
#include "xlib/services/identity/txinfo.h"

// The application facts, published for display. Make it through txInfoMan::create so that it
// is registered.
class txAppInfo : public txInfo {
    Q_OBJECT
    Q_PROPERTY(std::string Process READ Process)
    Q_PROPERTY(std::string Folder READ Folder)
    Q_PROPERTY(bool RunningAsAdmin READ RunningAsAdmin)
    Q_PROPERTY(std::string Params READ Params)

public:
    explicit txAppInfo(const kq::services::AppProcess& process);

    const std::string& Process() const { return process_; }  // the executable's full path
    const std::string& Folder() const { return folder_; }    // its folder, ending in "/"
    bool RunningAsAdmin() const { return admin_; }
    const std::string& Params() const { return params_; }  // the whole command line

private:
    std::string process_;
    std::string folder_;
    bool admin_ = false;
    std::string params_;
};
