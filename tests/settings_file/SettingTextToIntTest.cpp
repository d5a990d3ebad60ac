/*
 * Checks how the raw bytes of a setting become a 32-bit integer, or one of two errors, under
 * locales with different separators. One table holds the locale, the bytes and the expected
 * outcome, and a single test walks through it. The input is in the file's one-byte code page,
 * while the locale's separators are UTF-8, so several rows test the match between the two. A new
 * rule needs just a new row, unless it brings a new kind of error, which also needs a branch in
 * the test's switch.
 */
#include "settings/SettingTextToInt.h"

#include "ui/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using settings::SettingTextToInt;

enum class Error { None, Type, Overflow };

// Both messages are compared whole, so a changed accent or space fails the test even when the
// exception type is right.
constexpr const char* kTypeErrorText =
    "Impossible de convertir le variant de type (String) en type (Integer)";
constexpr const char* kOverflowErrorText =
    "D\u00E9bordement lors de la conversion du variant de type (String) en type (Integer)";

// Unusual separators, so that an assumption of "," and "." shows. In the file's bytes below,
// the octal escapes \240 and \267 are the bytes A0 (no-break space) and B7 (middle dot).
const ui::TFormatSettings kEnglish{",", "."};
const ui::TFormatSettings kApostrophe{"'", "~"};
const ui::TFormatSettings kUnderscore{"_", ":"};
const ui::TFormatSettings kMiddleDot{"\u00B7", "."}; // two bytes in UTF-8, one in the file
// Rows with this locale group digits by the byte A0 or by a plain space, since the one-byte text
// cannot hold U+202F itself; a tab is refused.
const ui::TFormatSettings kFrench{"\u202F", ","};    // narrow no-break space
const ui::TFormatSettings kPlainSpace{" ", ","};
const ui::TFormatSettings kNoSeparator{"", "."};
// The separator is matched as a whole: "1''000" gives 1000, but "1'000", with half of it, is a
// type error.
const ui::TFormatSettings kDoubleQuote{"''", "."}; // a separator of two characters

// locale points to one of the constants above, which must stay defined before the table. bytes is
// a std::string because one row holds a NUL, which needs an explicit length. value is not looked
// at when error is not None; those rows write 0.
struct Case {
    const ui::TFormatSettings* locale;
    std::string bytes;
    std::int32_t value;
    Error error;
};

// Near pairs fix the borders between the outcomes. "99999999999x" is a type error and not an
// overflow, because the whole text must be a number before its size counts. Hexadecimal out of
// range is a type error as well: "$80000000" fails, while "-$80000000" is INT32_MIN. White space
// after the digits is fine in "12\n" but not in "$1F\n" or "2~5\n". A number with a decimal part
// becomes a truth value, so "2~5" gives 1, not 2, and "0~00" gives 0.
const Case kCases[] = {
    // Decimal numbers, white space (line ends included) around them.
    {&kEnglish, "12\n", 12, Error::None},
    {&kEnglish, "\t 12 \r\n", 12, Error::None},
    {&kEnglish, "\24012", 12, Error::None},
    {&kEnglish, "+7", 7, Error::None},
    {&kEnglish, "-5\n", -5, Error::None},
    {&kEnglish, "-0", 0, Error::None},
    {&kEnglish, "007", 7, Error::None},
    {&kEnglish, "- 7", 0, Error::Type},
    {&kEnglish, "+-5", 0, Error::Type},
    {&kEnglish, "1 2", 0, Error::Type},
    {&kEnglish, "1\n2", 0, Error::Type},
    {&kEnglish, std::string("1\0", 2), 0, Error::Type},
    // The 32-bit range, and overflow told apart from text that is no number.
    {&kEnglish, "2147483647", 2147483647, Error::None},
    {&kEnglish, "2,147,483,647", 2147483647, Error::None},
    {&kEnglish, "-2147483648", INT32_MIN, Error::None},
    {&kEnglish, "2147483648\n", 0, Error::Overflow},
    {&kEnglish, "-2147483649", 0, Error::Overflow},
    {&kEnglish, "-2,147,483,649", 0, Error::Overflow},
    {&kEnglish, "99999999999999999999999999", 0, Error::Overflow},
    {&kEnglish, "99999999999x", 0, Error::Type},
    // Digit groups with the locale's separator; 1000 as the speed box shows it.
    {&kApostrophe, "1'000", 1000, Error::None},
    {&kApostrophe, "1'000\n", 1000, Error::None},
    {&kApostrophe, " -12'345'678 ", -12345678, Error::None},
    {&kApostrophe, "1'00", 0, Error::Type},
    {&kApostrophe, "1000'000", 0, Error::Type},
    {&kApostrophe, "1''000", 0, Error::Type},
    {&kApostrophe, "'100", 0, Error::Type},
    {&kApostrophe, "100'", 0, Error::Type},
    {&kApostrophe, "1,000", 0, Error::Type},
    {&kUnderscore, "1_000", 1000, Error::None},
    {&kUnderscore, "1'000", 0, Error::Type},
    {&kMiddleDot, "1\267000", 1000, Error::None},
    {&kFrench, "1\240000\n", 1000, Error::None},
    {&kFrench, "1 000", 1000, Error::None},
    {&kFrench, "1 000\xA0", 1000, Error::None},
    {&kFrench, "1\t000", 0, Error::Type},
    {&kFrench, "1 00", 0, Error::Type},
    {&kPlainSpace, "1\240000", 1000, Error::None},
    {&kNoSeparator, "1000", 1000, Error::None},
    {&kNoSeparator, "1,000", 0, Error::Type},
    {&kDoubleQuote, "1''000", 1000, Error::None},
    {&kDoubleQuote, "1'000", 0, Error::Type},
    // Hexadecimal; nothing may follow the digits.
    {&kEnglish, "$1F", 31, Error::None},
    {&kEnglish, "x1F", 31, Error::None},
    {&kEnglish, "X1f", 31, Error::None},
    {&kEnglish, "0x1F", 31, Error::None},
    {&kEnglish, "0X1F", 31, Error::None},
    {&kEnglish, "  -$10", -16, Error::None},
    {&kEnglish, "+0x7FFFFFFF", 2147483647, Error::None},
    {&kEnglish, "-$80000000", INT32_MIN, Error::None},
    {&kEnglish, "$80000000", 0, Error::Type},
    {&kEnglish, "-0x80000001", 0, Error::Type},
    {&kEnglish, "$FFFFFFFFFFFFFFFFFFFFFFFF", 0, Error::Type},
    {&kEnglish, "$1F\n", 0, Error::Type},
    {&kEnglish, "\t$1F", 0, Error::Type},
    {&kEnglish, "$ 1F", 0, Error::Type},
    {&kEnglish, "$1G", 0, Error::Type},
    {&kEnglish, "00x1F", 0, Error::Type},
    {&kEnglish, "$", 0, Error::Type},
    {&kEnglish, "0x", 0, Error::Type},
    // Truth values: the two words, or a number with the locale's decimal separator.
    {&kEnglish, "true", 1, Error::None},
    {&kEnglish, "TRUE", 1, Error::None},
    {&kEnglish, "fAlSe", 0, Error::None},
    {&kEnglish, "true\n", 0, Error::Type},
    {&kEnglish, " true", 0, Error::Type},
    {&kEnglish, "truex", 0, Error::Type},
    {&kApostrophe, "2~5", 1, Error::None},
    {&kApostrophe, "0~00", 0, Error::None},
    {&kApostrophe, " -0~5", 1, Error::None},
    {&kApostrophe, "~5", 1, Error::None},
    {&kApostrophe, "2.5", 0, Error::Type},
    {&kApostrophe, "2~5\n", 0, Error::Type},
    {&kApostrophe, "2~5~1", 0, Error::Type},
    {&kApostrophe, "~", 0, Error::Type},
    {&kFrench, "0,5", 1, Error::None},
    // Nothing that is a number.
    {&kEnglish, "", 0, Error::Type},
    {&kEnglish, "\n", 0, Error::Type},
    {&kEnglish, "abc", 0, Error::Type},
    {&kEnglish, "\xE9", 0, Error::Type},
};

TEST(SettingTextToInt, ConvertsOrRaisesTheRightError) {
    for (const auto& c : kCases) {
        // The trace names the row by its text and separators, as the table has no names.
        SCOPED_TRACE("text \"" + c.bytes + "\", separator \"" + c.locale->ThousandSeparator +
                     "\", decimal \"" + c.locale->DecimalSeparator + "\"");
        switch (c.error) {
        case Error::None:
            EXPECT_EQ(SettingTextToInt(c.bytes, *c.locale), c.value);
            break;
        case Error::Type:
            // ADD_FAILURE is reached only if nothing was thrown. An exception of another type
            // passes this handler, and GoogleTest then fails the test and leaves the remaining
            // rows unrun.
            try {
                const auto value = SettingTextToInt(c.bytes, *c.locale);
                ADD_FAILURE() << "converted to " << value;
            } catch (const ui::EVariantTypeCastError& e) {
                EXPECT_EQ(e.Message(), kTypeErrorText);
            }
            break;
        case Error::Overflow:
            try {
                const auto value = SettingTextToInt(c.bytes, *c.locale);
                ADD_FAILURE() << "converted to " << value;
            } catch (const ui::EVariantOverflowError& e) {
                EXPECT_EQ(e.Message(), kOverflowErrorText);
            }
            break;
        }
    }
}

} // namespace
