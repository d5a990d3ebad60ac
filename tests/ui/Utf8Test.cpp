// The UTF-8 helper: the walkers (characters, length, prefix) on well-formed and malformed
// texts, the strict decoding with its replacement characters, encoding back, and which
// characters are spaces.

#include "ui/Utf8.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Checks two readings of the same bytes against each other's expected results. The walkers only
// cut the text into pieces and keep malformed bytes in them, so the pieces joined give the text
// back; the decoder yields code points and puts U+FFFD in place of what is invalid. The two can
// therefore differ in count for one text. Separate tests encode code points and decode them again,
// and classify single characters as spaces.
struct Utf8Case {
    const char* Name;
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.Name; }
    std::string Text;
    std::vector<std::string> Characters; // as the walkers cut it
    std::u32string CodePoints;           // as DecodeUtf8 reads it
};

class Utf8Text : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Text, WalkersAndDecoding) {
    const Utf8Case& c = GetParam();
    const std::vector<std::string_view> characters = ui::Utf8Characters(c.Text);
    EXPECT_THAT(std::vector<std::string>(characters.begin(), characters.end()),
                ElementsAreArray(c.Characters));
    EXPECT_EQ(ui::Utf8Length(c.Text), c.Characters.size());
    // Every prefix ends where a character ends.
    std::string prefix;
    // The expected prefix grows by one piece after each comparison, so at step n it holds exactly
    // n pieces, from the empty string at 0 to the whole text at the last step.
    for (std::size_t n = 0; n <= c.Characters.size(); ++n) {
        EXPECT_EQ(ui::Utf8Prefix(c.Text, n), prefix) << n;
        if (n < c.Characters.size()) {
            prefix += c.Characters[n];
        }
    }
    // Asking for more characters than there are gives the whole text.
    EXPECT_EQ(ui::Utf8Prefix(c.Text, c.Characters.size() + 5), c.Text);
    EXPECT_EQ(ui::DecodeUtf8(c.Text), c.CodePoints);
}

// OverlongSlash shows the difference in count: one piece for the walkers, two replacement
// characters for the decoder. Some literals are split because a \x escape takes in every hex digit
// that follows, so the zeros after \xA0 or the b after \x80 would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Text,
    ::testing::Values(
        Utf8Case{"Empty", "", {}, U""}, Utf8Case{"Ascii", "Vite", {"V", "i", "t", "e"}, U"Vite"},
        Utf8Case{"TwoThreeAndFourBytes",
                 "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                 {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"},
                 U"\u00E9\u20AC\U0001F600"},
        Utf8Case{"NoBreakSpaceInANumber",
                 "1\xC2\xA0"
                 "000",
                 {"1", "\xC2\xA0", "0", "0", "0"},
                 U"1\u00A0000"},
        Utf8Case{"StrayContinuationByteStaysWithItsCharacter",
                 "a\x80"
                 "b",
                 {"a\x80", "b"},
                 U"a\uFFFDb"},
        Utf8Case{"TruncatedSequenceThenAscii",
                 "\xE2\x82"
                 "A",
                 {"\xE2\x82", "A"},
                 U"\uFFFDA"},
        Utf8Case{"OverlongSlash", "\xC0\xAF", {"\xC0\xAF"}, U"\uFFFD\uFFFD"},
        Utf8Case{"Surrogate", "\xED\xA0\x80", {"\xED\xA0\x80"}, U"\uFFFD"},
        Utf8Case{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", {"\xF4\x90\x80\x80"}, U"\uFFFD"},
        Utf8Case{"LeadByteAtTheEnd", "ab\xC3", {"a", "b", "\xC3"}, U"ab\uFFFD"}),
    [](const ::testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.Name); });

TEST(Utf8Encoding, EachLengthRoundTrips) {
    // Mostly the edges of the encoded lengths: one byte up to U+007F, two up to U+07FF, three up
    // to U+FFFF, four up to U+10FFFF.
    for (const char32_t c : {U'\0', U'A', U'\u007F', U'\u0080', U'\u00E9', U'\u07FF', U'\u0800',
                             U'\u20AC', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
        std::string text;
        ui::AppendUtf8(text, c);
        // The count constructor keeps U+0000 as a string of one character.
        EXPECT_EQ(ui::DecodeUtf8(text), std::u32string(1, c)) << static_cast<unsigned>(c);
        EXPECT_EQ(ui::Utf8Length(text), 1u);
    }
}

TEST(Utf8Spaces, SpaceSeparatorsAndNoBreakSpaces) {
    struct Space {
        char32_t C;
        bool Separator, NoBreak;
    };
    // In this table each no-break space is also a separator, but U+2060 and U+FEFF, which have no
    // width, are neither, and nor is the tab.
    for (const Space s :
         {Space{U' ', true, false}, Space{U'\u00A0', true, true}, Space{U'\u1680', true, false},
          Space{U'\u2000', true, false}, Space{U'\u2007', true, true},
          Space{U'\u200A', true, false}, Space{U'\u202F', true, true},
          Space{U'\u205F', true, false}, Space{U'\u3000', true, false}, Space{U'\t', false, false},
          Space{U'\u200B', false, false}, Space{U'\u2060', false, false},
          Space{U'\uFEFF', false, false}, Space{U'_', false, false}}) {
        EXPECT_EQ(ui::IsSpaceSeparator(s.C), s.Separator) << static_cast<unsigned>(s.C);
        EXPECT_EQ(ui::IsNoBreakSpace(s.C), s.NoBreak) << static_cast<unsigned>(s.C);
    }
}

} // namespace
