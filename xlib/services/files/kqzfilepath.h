#pragma once

#include <string>

#include "xlib/settings/tao.h"

// The result of an upload under a name the service chose: its server path and public URL, or
// the error.
class KQzFilePath : public TAO {
    Q_OBJECT
    Q_PROPERTY(std::string FullFN MEMBER FullFN)
    Q_PROPERTY(std::string URL MEMBER URL)
    Q_PROPERTY(std::string Error MEMBER Error)

public:
    KQzFilePath();

    std::string FullFN;
    std::string URL;
    std::string Error;
};
