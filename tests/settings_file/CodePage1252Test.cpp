#include "settings/CodePage1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::CodePage1252ToUnicode;
using settings::DecodeCodePage1252;
using settings::EncodeCodePage1252;

TEST(CodePage1252, DecodesTheSpecialRangeAndTheUndefinedBytes) {
    struct Case {
        unsigned char byte;
        char32_t expected;
    };
    const Case cases[] = {
        {0x41, U'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x00, 0x0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePage1252ToUnicode(c.byte), c.expected) << "byte " << int{c.byte};
    }
    EXPECT_EQ(DecodeCodePage1252("\x80 \xE9\x9D"), "\u20AC \u00E9\u009D");
}

TEST(CodePage1252, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(EncodeCodePage1252(DecodeCodePage1252(all)), all);
}

TEST(CodePage1252, EncodesCharactersItCannotHold) {
    struct Case {
        const char* utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"\u00E9t\u00E9 \u20AC", "\xE9t\xE9 \x80"},
        {"1\u202F000", "1\240000"}, // narrow no-break space, as French locales group digits
        {"1\u2007000", "1\240000"},
        {"1\u2009000", "1 000"}, // thin space
        {"\u65E5\u672C", "??"},  // one "?" per character, not per byte
        {"\U0001F600x", "?x"},   // outside the basic plane
        {"a\xC3", "a?"},         // truncated sequence
        {"\xC0\xAF", "??"},      // overlong encoding: two stray bytes
        {"\xED\xA0\x80", "?"},   // surrogate
        {"\xE2\x82"
         "A",
         "?A"},          // a sequence cut by an ASCII byte
        {"\u0085", "?"}, // a control character that the code page lacks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeCodePage1252(c.utf8), c.expected) << c.utf8;
    }
}

} // namespace
