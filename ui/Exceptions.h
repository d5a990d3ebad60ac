#pragma once
// The class library's error types. Every error the program reports is one of these; the
// application object shows their Message() in its error box.

#include <exception>
#include <string>

namespace ui {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Silent error: HandleException drops it without showing anything.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

// A timer that the system cannot arm.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// Malformed stream data (an image-list stream that cannot be read).
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A picture whose bitmap data cannot be read.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Conversion errors of a text value to a number.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};
class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

} // namespace ui
