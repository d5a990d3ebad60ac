#pragma once
// UTF-8, the encoding of every string the program holds: walking a text character by
// character, decoding it to code points and encoding them back, and the Unicode spaces.
//
// A character, for the walkers, starts at every byte that is not a continuation byte
// (10xxxxxx) and takes the continuation bytes after it; so they never split a sequence, also a
// malformed one. DecodeUtf8 is the strict reading: it checks every sequence.
//
// Header only, so that the layers below the class library (the settings file) can use it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// How many characters `text` holds.
constexpr std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        count += IsUtf8Continuation(byte) ? 0 : 1;
    }
    return count;
}

// The first `count` characters of `text` (all of it when it holds fewer).
constexpr std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsUtf8Continuation(text[i])) {
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

// The characters of `text`, one view each, in order.
inline std::vector<std::string_view> Utf8Characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || !IsUtf8Continuation(text[i])) {
            out.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return out;
}

// The code points of `text`; each malformed sequence (a stray continuation byte, a truncated
// or overlong sequence, a surrogate, a value above U+10FFFF) becomes one U+FFFD. A truncated
// sequence is replaced as a whole, and the byte that cut it starts anew.
inline std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
            minimum = 0x10000;
        } else {
            out += kReplacementCharacter;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < length && i + taken < text.size() && IsUtf8Continuation(text[i + taken])) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3Fu);
            ++taken;
        }
        const bool valid =
            taken == length && c >= minimum && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        out += valid ? c : kReplacementCharacter;
        i += taken;
    }
    return out;
}

// Appends `codePoint` encoded; the caller passes only scalar values (no surrogates, at most
// U+10FFFF).
inline void AppendUtf8(std::string& out, char32_t codePoint) {
    const auto byte = [](char32_t bits) {
        return static_cast<char>(static_cast<unsigned char>(bits));
    };
    if (codePoint < 0x80) {
        out += byte(codePoint);
    } else if (codePoint < 0x800) {
        out += byte(0xC0 | (codePoint >> 6));
        out += byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += byte(0xE0 | (codePoint >> 12));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    } else {
        out += byte(0xF0 | (codePoint >> 18));
        out += byte(0x80 | ((codePoint >> 12) & 0x3F));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    }
}

// The Unicode space separators (general category Zs): the plain and the no-break space,
// U+1680, U+2000 to U+200A, the narrow no-break space U+202F, U+205F and U+3000.
constexpr bool IsSpaceSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The space separators that do not allow a line break (general category Zs with the
// no-break property): U+00A0, the figure space U+2007 and U+202F.
constexpr bool IsNoBreakSpace(char32_t c) {
    return c == 0xA0 || c == 0x2007 || c == 0x202F;
}

} // namespace ui
