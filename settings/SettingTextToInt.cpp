/*
 * Reads a setting's bytes as a 32-bit integer by trying three forms in turn: a decimal number with
 * the locale's digit groups, an integer that may be hexadecimal, and a truth value. The first form
 * that accepts the whole text decides. An overflow in the first form ends the search with its own
 * exception, while one in the second only counts as no match; when no form fits, a type cast error
 * is thrown. The parsers work on code points, so an index counts characters, not bytes.
 */
#include "settings/SettingTextToInt.h"

#include "settings/CodePage1252.h"
#include "ui/Exceptions.h"
#include "ui/Utf8.h"

#include <initializer_list>
#include <optional>
#include <string_view>

namespace settings {

namespace {

// Magnitudes are accumulated up to this bound and no further, so that a long run of digits
// can neither overflow the accumulator nor look small again.
constexpr std::uint64_t kMagnitudeCap = std::uint64_t{1} << 33;
// The negative side reaches one further: -2147483648 is a value, 2147483648 an overflow.
constexpr std::uint64_t kMaxPositive = 0x7FFFFFFF;
constexpr std::uint64_t kMaxNegative = 0x80000000;

// Overflow is kept apart from NotANumber because only the latter lets the caller try the other
// forms.
enum class NumberParse { Ok, NotANumber, Overflow };

// Fills the "%s" placeholders of one of the class library's message templates in order.
std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A placeholder with no argument left is copied as it stands, and inserted text is not
        // searched for placeholders again.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The range takes in tab, line feed and carriage return, so a line end left on the text does not
// spoil a locale number. The other two forms skip only leading plain spaces.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || ui::IsSpaceSeparator(c);
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

int HexDigitValue(char32_t c) {
    if (IsDigit(c)) {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a') + 10;
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A') + 10;
    }
    return -1;
}

void AddDigit(std::uint64_t& magnitude, int base, int digit) {
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // From the cap, one more hexadecimal digit gives at most 2^37 + 15, far inside 64 bits, and is
    // cut back to 2^33, still above both limits.
    if (magnitude > kMagnitudeCap) {
        magnitude = kMagnitudeCap;
    }
}

std::optional<std::int32_t> SignedValue(std::uint64_t magnitude, bool negative) {
    if (negative) {
        if (magnitude > kMaxNegative) {
            return std::nullopt;
        }
        // Negated in 64 bits, because the magnitude 0x80000000 has no positive 32-bit counterpart.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > kMaxPositive) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(magnitude);
}

// Reads a run of decimal digits at pos into magnitude; returns how many there were.
std::size_t ReadDigits(const std::u32string& t, std::size_t& pos, std::uint64_t& magnitude) {
    std::size_t count = 0;
    while (pos < t.size() && IsDigit(t[pos])) {
        AddDigit(magnitude, 10, static_cast<int>(t[pos] - U'0'));
        ++pos;
        ++count;
    }
    return count;
}

// Length of the digit-group separator at pos, or 0 when none stands there.
std::size_t SeparatorAt(const std::u32string& t, std::size_t pos, const std::u32string& separator) {
    if (separator.empty() || pos >= t.size()) {
        return 0;
    }
    // Any space separator matches a locale's single space: the locale may group with U+202F, which
    // the code page cannot hold, while the file has 0xA0 or a plain space.
    if (separator.size() == 1 && ui::IsSpaceSeparator(separator[0])) {
        return ui::IsSpaceSeparator(t[pos]) ? 1 : 0;
    }
    return t.compare(pos, separator.size(), separator) == 0 ? separator.size() : 0;
}

// Accepts white space, a sign, digits in optional groups, and white space again, up to the end of
// the text. result is written only on Ok, and Overflow is reported only for text that is otherwise
// well formed.
NumberParse ParseLocaleNumber(const std::u32string& t, const std::u32string& separator,
                              std::int32_t& result) {
    std::size_t pos = 0;
    while (pos < t.size() && IsWhiteSpace(t[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < t.size() && (t[pos] == U'+' || t[pos] == U'-')) {
        negative = t[pos] == U'-';
        ++pos;
    }
    std::uint64_t magnitude = 0;
    const std::size_t firstGroup = ReadDigits(t, pos, magnitude);
    if (firstGroup == 0) {
        return NumberParse::NotANumber;
    }
    // Groups may follow only a first run of one to three digits. With a space as separator, "1 234
    // 567" gives 1234567, but "1234 567" stops after the 4 and fails the end check below.
    if (firstGroup <= 3) {
        // A separator that no digit follows may still be trailing white space.
        while (const std::size_t length = SeparatorAt(t, pos, separator)) {
            if (pos + length >= t.size() || !IsDigit(t[pos + length])) {
                break;
            }
            pos += length;
            // ReadDigits takes the whole run, so both "1 23" and "1 2345" are refused, not cut at
            // three digits.
            if (ReadDigits(t, pos, magnitude) != 3) {
                return NumberParse::NotANumber;
            }
        }
    }
    while (pos < t.size() && IsWhiteSpace(t[pos])) {
        ++pos;
    }
    if (pos != t.size()) {
        return NumberParse::NotANumber;
    }
    const auto value = SignedValue(magnitude, negative);
    if (!value) {
        return NumberParse::Overflow;
    }
    result = *value;
    return NumberParse::Ok;
}

// Leading plain spaces and an optional sign, shared by the integer and truth-value parses.
std::size_t SkipSpacesAndSign(const std::u32string& t, bool& negative) {
    std::size_t pos = 0;
    while (pos < t.size() && t[pos] == U' ') {
        ++pos;
    }
    negative = false;
    if (pos < t.size() && (t[pos] == U'+' || t[pos] == U'-')) {
        negative = t[pos] == U'-';
        ++pos;
    }
    return pos;
}

// The sign stands before the prefix: "-$1F" gives -31. A value outside the 32-bit range gives
// nothing, just as malformed text does, so "$FFFFFFFF" is not read as -1.
std::optional<std::int32_t> ParseInteger(const std::u32string& t) {
    bool negative = false;
    std::size_t pos = SkipSpacesAndSign(t, negative);
    int base = 10;
    if (pos < t.size() && (t[pos] == U'$' || t[pos] == U'x' || t[pos] == U'X')) {
        base = 16;
        pos += 1;
    } else if (pos + 1 < t.size() && t[pos] == U'0' && (t[pos + 1] == U'x' || t[pos + 1] == U'X')) {
        base = 16;
        pos += 2;
    }
    // Empty text, or a sign or prefix with no digit after it, is no number.
    if (pos == t.size()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (; pos < t.size(); ++pos) {
        const int digit = HexDigitValue(t[pos]);
        // The second test refuses the letters A to F in a decimal number.
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        AddDigit(magnitude, base, digit);
    }
    return SignedValue(magnitude, negative);
}

// Only t is folded to lower case, so word must be given in lower case.
bool EqualsIgnoringAsciiCase(const std::u32string& t, std::string_view word) {
    if (t.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c >= U'A' && c <= U'Z') {
            c = c - U'A' + U'a';
        }
        if (c != static_cast<char32_t>(word[i])) {
            return false;
        }
    }
    return true;
}

// Besides the two words, takes a decimal number and keeps only whether some digit is nonzero: with
// a comma as decimal separator, "-0,5" gives 1 and "0,00" gives 0. The sign is skipped without
// effect, and the length of the number does not matter, since no value is accumulated.
std::optional<std::int32_t> ParseTruthValue(const std::u32string& t,
                                            const std::u32string& decimalSeparator) {
    if (EqualsIgnoringAsciiCase(t, "true")) {
        return 1;
    }
    if (EqualsIgnoringAsciiCase(t, "false")) {
        return 0;
    }
    bool negative = false;
    std::size_t pos = SkipSpacesAndSign(t, negative);
    std::size_t digits = 0;
    bool nonzero = false;
    bool decimalSeen = false;
    while (pos < t.size()) {
        if (IsDigit(t[pos])) {
            nonzero = nonzero || t[pos] != U'0';
            ++digits;
            ++pos;
        } else if (!decimalSeen && !decimalSeparator.empty() &&
                   t.compare(pos, decimalSeparator.size(), decimalSeparator) == 0) {
            // Only one decimal separator is allowed; at a second one the text is refused.
            decimalSeen = true;
            pos += decimalSeparator.size();
        } else {
            return std::nullopt;
        }
    }
    // A sign or a decimal separator alone gets through the loop, so at least one digit is required
    // here.
    if (digits == 0) {
        return std::nullopt;
    }
    return nonzero ? 1 : 0;
}

} // namespace

std::int32_t SettingTextToInt(const std::string& bytes, const ui::TFormatSettings& locale) {
    std::u32string text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        // Each byte becomes exactly one code point, so the space reserved above is enough.
        text += CodePage1252ToUnicode(static_cast<unsigned char>(b));
    }

    std::int32_t result = 0;
    switch (ParseLocaleNumber(text, ui::DecodeUtf8(locale.ThousandSeparator), result)) {
    case NumberParse::Ok:
        return result;
    case NumberParse::Overflow:
        throw ui::EVariantOverflowError(
            FillTemplate("Débordement lors de la conversion du variant de type (%s) en type (%s)",
                         {"String", "Integer"}));
    case NumberParse::NotANumber:
        break;
    }
    // Reached only when the locale form did not match, which is where prefixed text such as "$1F"
    // arrives.
    if (const auto value = ParseInteger(text)) {
        return *value;
    }
    if (const auto value = ParseTruthValue(text, ui::DecodeUtf8(locale.DecimalSeparator))) {
        return *value;
    }
    throw ui::EVariantTypeCastError(FillTemplate(
        "Impossible de convertir le variant de type (%s) en type (%s)", {"String", "Integer"}));
}

} // namespace settings
