#include "settings/CodePage1252.h"

#include "ui/Utf8.h"

#include <array>
#include <cstdint>

namespace settings {

namespace {

// Bytes 0x80..0x9F; the rest of the code page equals the first 256 code points.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// The byte for a code point, or -1 when the code page has none.
int UnicodeToCodePage1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

} // namespace

char32_t CodePage1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80u];
    }
    return byte;
}

std::string DecodeCodePage1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        ui::AppendUtf8(out, CodePage1252ToUnicode(static_cast<unsigned char>(b)));
    }
    return out;
}

namespace {

// The byte that stands for a code point in the file, or -1 when none does (it becomes "?").
int StandInFor(char32_t c) {
    if (const int byte = UnicodeToCodePage1252(c); byte >= 0) {
        return byte;
    }
    if (ui::IsNoBreakSpace(c)) {
        return 0xA0;
    }
    if (ui::IsSpaceSeparator(c)) {
        return ' ';
    }
    return -1;
}

} // namespace

std::string EncodeCodePage1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : ui::DecodeUtf8(utf8)) {
        const int byte = StandInFor(c);
        out += byte >= 0 ? static_cast<char>(static_cast<unsigned char>(byte)) : '?';
    }
    return out;
}

bool CodePage1252StandsFor(std::string_view utf8) {
    for (char32_t c : ui::DecodeUtf8(utf8)) {
        if (StandInFor(c) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace settings
