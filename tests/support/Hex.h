#pragma once
// Bytes as the tests show them when they differ: "33 0D 0A", so that a CR, a LF or a byte of
// the code page can be told apart in a failure's message.

#include <string>

namespace testsupport {

inline std::string Hex(const std::string& bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace testsupport
