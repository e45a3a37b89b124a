#pragma once

#include <QString>

#include "xlib/settings/tao.h"

// The icon server settings, kept in CFG/(txIconsCFG).json beside the executable:
//
//     {"Host": "icons.example.net", "ServiceURI": "", "CAFile": ""}
//
// Host: the server of the "/icons/" downloads (a port may follow: "127.0.0.1:8443"). Empty, the
// default, means no icon server: the program shows its built-in drawings and contacts nobody.
// ServiceURI: the server's file service that lists the icon sets; empty gives
// "https://" + Host's name + ":90/api". CAFile: a PEM file of the certificates that verify the
// server; empty uses the system's trusted roots.
class txIconsCFG : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString Host MEMBER Host)
    Q_PROPERTY(QString ServiceURI MEMBER ServiceURI)
    Q_PROPERTY(QString CAFile MEMBER CAFile)

public:
    txIconsCFG();

    // Makes these the process's icon server settings (kq::services::setIconServerSettings);
    // stores made afterwards use them.
    void apply() const;

    QString Host;
    QString ServiceURI;
    QString CAFile;
};
