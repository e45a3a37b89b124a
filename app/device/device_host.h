#pragma once

#include <QString>

namespace kq::device {

// The device's host as the settings hold it: it goes into "http://" + host + ":" + port + "/"
// as it is, so it must be a host and nothing more.
struct DeviceHost {
    // The host to keep: the text as given, a bare IPv6 address put in brackets ("::1" ->
    // "[::1]"). Empty when the text was refused.
    QString host;
    // Why the text names no host, written to follow "is" ("not a host: it holds a port
    // (\":4747\"); the port has a setting of its own"). Empty when it was taken.
    QString problem;
};

// Takes a host name (letters, digits, "-" and dots: "kqz-1.lan"), an IPv4 address of four
// decimal numbers 0..255 without leading zeros, or an IPv6 address in brackets ("[fe80::1]");
// a bare IPv6 address is put in brackets. Refuses, with the reason, anything that would make
// another URL or none: a scheme, a user part ("@"), a path, "?", "#", a port, blanks, control
// characters, other characters, and empty text.
DeviceHost checkDeviceHost(const QString& text);

}  // namespace kq::device
