#pragma once
// The Western European Windows code page (1252), the single-byte code page of the program's
// texts on Windows: which character each byte stands for, and the code page's own
// lower-casing. The library lower-cases the application title with it; the settings file's
// reader and writer (settings/CodePage1252.h) convert with its table.

#include <array>
#include <cstddef>

namespace ui {

// The characters of bytes 0x80..0x9F; every other byte stands for the code point of the same
// number. The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the control characters of the same number, as the system's own conversion does.
inline constexpr std::array<char32_t, 32> kCodePage1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// The character that one byte of the code page stands for (every byte has one).
constexpr char32_t CodePage1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kCodePage1252High[byte - 0x80u];
    }
    return byte;
}

// The byte for a code point, or -1 when the code page has none.
constexpr int UnicodeToCodePage1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kCodePage1252High.size(); ++i) {
        if (kCodePage1252High[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// The code page's own lower-casing, on its bytes: the capitals A to Z and À to Þ but the
// multiplication sign (0xD7) become the byte 0x20 above; Š, Œ and Ž (0x8A, 0x8C, 0x8E) the
// byte 0x10 above; Ÿ (0x9F) becomes ÿ (0xFF). Any other byte is left as it is.
constexpr unsigned char LowerCaseCodePage1252Byte(unsigned char byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<unsigned char>(byte + 0x20);
    }
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
        return static_cast<unsigned char>(byte + 0x10);
    }
    return byte == 0x9F ? 0xFF : byte;
}

// The same lower-casing on a character: one that the code page cannot hold is left as it is.
constexpr char32_t LowerCaseInCodePage1252(char32_t c) {
    const int byte = UnicodeToCodePage1252(c);
    if (byte < 0) {
        return c;
    }
    return CodePage1252ToUnicode(LowerCaseCodePage1252Byte(static_cast<unsigned char>(byte)));
}

} // namespace ui
