#pragma once

#include <QString>

// Network-stack helpers.
class tnw {
public:
    tnw() = delete;
    // The host name the network stack reports (gethostname), empty when it gives none.
    static QString GetHostName();
};
