/*
 * Converts text between code page 1252 bytes and UTF-8, one character at a time. Encoding and the
 * check both ask StandInFor, so they agree on which characters become "?".
 */
#include "settings/CodePage1252.h"

#include "ui/Utf8.h"

namespace settings {

using ui::UnicodeToCodePage1252;

std::string DecodeCodePage1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        // The cast keeps bytes from 0x80 up from arriving as negative values where char is signed.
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
    // This test comes before the general one: U+202F is a Unicode space separator too, and would
    // otherwise lose its no-break quality.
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
