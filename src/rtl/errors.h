#pragma once
#include <stdexcept>
#include <string>

namespace morl {

// Base of the errors the program raises; its message is what the error boxes show.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text that does not convert to a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace morl
