#pragma once

#include <stdexcept>
#include <string>

namespace kq::json {

// Base of every error raised by the token writer and reader; the layers above catch this one type.
class XJSONError : public std::runtime_error {
public:
    explicit XJSONError(const std::string& message) : std::runtime_error(message) {}
};

// A text that should be a number is not one.
class EConvertError : public XJSONError {
public:
    explicit EConvertError(const std::string& message) : XJSONError(message) {}
};

}  // namespace kq::json
