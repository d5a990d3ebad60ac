#include "saver/SaverSettings.h"

#include "settings/Presets.h"
#include "settings/SettingsFile.h"
#include "ui/Exceptions.h"

namespace saver {

namespace {

// Collects what the settings reader hands over, where the dialog would apply it to its
// controls. Notices become the complaint; an end request means nothing to the saver.
class Collector final : public settings::SettingsTarget {
public:
    explicit Collector(const ui::TFormatSettings& locale) : locale_(locale) {}

    void ShowMessage(const std::string& text) override { Notice = text; }
    void Terminate() override {}
    void ApplyResolutionIndex(std::int32_t index) override { Index = index; }
    void ApplySpeedPosition(std::int32_t position) override { Position = position; }
    const ui::TFormatSettings& FormatSettings() const override { return locale_; }

    std::string Notice;
    std::optional<std::int32_t> Index;
    std::optional<std::int32_t> Position;

private:
    const ui::TFormatSettings& locale_;
};

SaverSettings SettingsOf(const ResolutionPreset& preset, std::int32_t spinCount,
                         std::string complaint) {
    SaverSettings out;
    out.ColumnCount = preset.ColumnCount;
    out.RowCount = preset.RowCount;
    out.SpinCount = spinCount;
    out.GridCaption = preset.Caption;
    out.Complaint = std::move(complaint);
    return out;
}

} // namespace

SaverSettings FallbackSettings(std::string complaint, std::optional<ui::TSize> screen) {
    return SettingsOf(ResolutionPresets[CoveringPresetIndex(screen)], 0, std::move(complaint));
}

SaverSettings ReadSaverSettings(const std::filesystem::path& folder,
                                const ui::TFormatSettings& locale,
                                std::optional<ui::TSize> screen) {
    Collector values(locale);
    try {
        settings::ReadSettingsFile(values, folder);
    } catch (const ui::Exception& error) {
        // A value that does not convert. The dialog would keep what came before it; the
        // saver takes none of a damaged file, so that a half-read file does not pass for a
        // choice.
        return SettingsOf(CountdownGrid, 0, error.Message());
    }
    if (values.Notice == settings::MissingOnReadNotice) {
        return FallbackSettings(values.Notice, screen);
    }
    if (!values.Notice.empty()) {
        return SettingsOf(CountdownGrid, 0, values.Notice);
    }
    if (!values.Index || !values.Position) {
        return SettingsOf(CountdownGrid, 0, "le fichier ne peut être lu ou il est vide.");
    }
    const RainChoice choice = ChoiceOf(*values.Index, *values.Position);
    return SettingsOf(choice.Grid, choice.SpinCount, "");
}

std::string ComplaintLine(const std::string& program, const std::filesystem::path& file,
                          const SaverSettings& settings) {
    return program + ": " + file.string() + ": " + settings.Complaint + " (grille " +
           settings.GridCaption + ", vitesse 0)";
}

} // namespace saver
