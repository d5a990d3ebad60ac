#pragma once
// Conversion of one value of the settings file to a 32-bit integer.

#include "ui/Locale.h"

#include <cstdint>
#include <string>

namespace settings {

// Converts the text of one stored value, as read from the file (single-byte Windows-1252,
// its line end included), to a 32-bit signed integer. The steps are tried in this order:
//
// 1. The bytes are decoded from the code page (see CodePage1252.h).
// 2. Number in the locale's format: white space (tab, line feed, vertical tab, form feed,
//    carriage return and the Unicode space separators such as U+0020 and U+00A0) before and
//    after, an optional "+" or "-" directly before the digits, ASCII decimal digits. Digit
//    groups are taken when they look like a formatted number: the locale's digit-group
//    separator stands between digits, the first group has 1 to 3 digits and every later
//    group exactly 3, so "1'000" and "12'345'678" are numbers and "1'00", "1000'000",
//    "1''000" and "'100" are not. When the separator is a single space character (a French
//    no-break or narrow no-break space, say), any space character counts as the separator,
//    because the file's code page holds only the plain and the no-break space. A number
//    outside the 32-bit signed range raises ui::EVariantOverflowError; any other text goes on
//    to step 3.
// 3. Integer: leading plain spaces, an optional sign, then decimal digits, or hexadecimal
//    digits after "$", "x", "X", "0x" or "0X". Nothing may follow, not even a line end. A
//    hexadecimal magnitude beyond the 32-bit signed range (above $7FFFFFFF, or $80000000
//    with a minus sign) is rejected here, like any other text that is not an integer, and so
//    ends in the type error: only step 2 reports an overflow.
// 4. Truth value: "True" gives 1 and "False" gives 0, in any case; or a number in the
//    locale's format (leading plain spaces, an optional sign, digits with at most one
//    decimal separator, at least one digit, nothing after) gives 1 when it is not zero and 0
//    when it is zero. No line end may follow here either.
// 5. Anything else raises ui::EVariantTypeCastError.
//
// The text is taken whole, a NUL included (a NUL is no white space); the file's reader has
// already cut a value at its first NUL.
std::int32_t SettingTextToInt(const std::string& bytes, const ui::TFormatSettings& locale);

} // namespace settings
