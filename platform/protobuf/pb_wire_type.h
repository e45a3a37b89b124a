#pragma once

namespace kq::pb {

enum WireType : unsigned {
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,  // groups are not supported
    kEndGroup = 4,
    kFixed32 = 5,
};

}  // namespace kq::pb
