// Feeds arbitrary bytes to the settings file's reader and to the conversion of a value, and
// checks properties that must hold for every input. The first byte picks the number formats;
// the rest is the file's content.

#include "settings/CodePage1252.h"
#include "settings/SettingTextToInt.h"
#include "settings/SettingsFile.h"
#include "ui/Exceptions.h"
#include "ui/Utf8.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// The first ones are formats that a locale may really have; the rest are nonsense (malformed
// UTF-8, a separator that is a digit, a sign or a line end) that must not crash either.
const std::array<ui::TFormatSettings, 12> kLocales = {{
    {",", "."},
    {"'", "~"},
    {"_", ":"},
    {"\u00B7", ","},
    {"\u202F", ","},
    {" ", ","},
    {"", "."},
    {"''", "."},
    {"\xC3", "\xE9"},
    {"-", "-"},
    {"1", "0"},
    {"\n", "\r"},
}};
constexpr std::size_t kRealLocales = 8;

class CountingTarget : public settings::SettingsTarget {
public:
    explicit CountingTarget(const ui::TFormatSettings& locale) : locale_(locale) {}
    void ShowMessage(const std::string&) override { std::abort(); }
    void Terminate() override { std::abort(); }
    void ApplyResolutionIndex(std::int32_t) override { Count(); }
    void ApplySpeedPosition(std::int32_t) override { Count(); }
    const ui::TFormatSettings& FormatSettings() const override { return locale_; }

private:
    void Count() {
        if (++applied_ > 2) {
            std::abort();
        }
    }
    const ui::TFormatSettings& locale_;
    int applied_ = 0;
};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The number as the speed box would show it, digit groups separated by the locale's separator.
std::string Grouped(std::int32_t value, const std::string& separator) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value)
                                                        : static_cast<std::int64_t>(value));
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t localeIndex = data[0] % kLocales.size();
    const auto& locale = kLocales[localeIndex];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    try {
        settings::SettingTextToInt(bytes, locale);
    } catch (const ui::EVariantError&) {
    }

    CountingTarget target(locale);
    std::istringstream stream(bytes);
    try {
        settings::LoadSettingsValues(target, stream);
    } catch (const ui::EVariantError&) {
    }

    // Every byte has a character, and the character gives the byte back.
    Check(settings::EncodeCodePage1252(settings::DecodeCodePage1252(bytes)) == bytes);
    // The encoder writes one byte per character, a malformed sequence counting as one.
    Check(settings::EncodeCodePage1252(bytes).size() == ui::DecodeUtf8(bytes).size());

    // A number written as the dialog writes it reads back as that number.
    if (localeIndex < kRealLocales && bytes.size() >= 4) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        const std::string text =
            settings::EncodeCodePage1252(Grouped(value, locale.ThousandSeparator)) + "\n";
        Check(settings::SettingTextToInt(text, locale) == value);
    }
    return 0;
}
