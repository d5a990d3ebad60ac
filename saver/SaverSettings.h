#pragma once
// The saver's grid and speed, read from the same settings file as the dialog's, with the same
// reading rules and presets. Nobody is there to answer a box while a screen saver runs, so a
// file that is missing or cannot be used gives a grid of its own, speed 0 and a line to print.

#include "ui/Backend.h"
#include "ui/Locale.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace saver {

struct SaverSettings {
    std::int32_t ColumnCount = 0;
    std::int32_t RowCount = 0;
    std::int32_t SpinCount = 0;
    // The caption of the preset the grid comes from ("1024X768").
    std::string GridCaption;
    // Why the fixed grid and speed were taken instead of the file's; empty when the file was
    // read whole.
    std::string Complaint;
};

// Reads the settings file in folder as the dialog does, and takes its index and speed by the
// dialog's rule (ChoiceOf, settings/Presets.h: no preset selected gives the 1024X768 row, the
// grid the dialog's countdown gives). A missing file gives the grid that the menu's first run
// writes for the screen: the smallest preset covering `screen` (the primary monitor's size in
// the rain's pixels; none known: the 1024X768 row). A file that cannot be read, is empty, or
// holds a value that does not convert gives the 1024X768 grid: the file is there, so the
// screen's preset would pass for the user's choice. Both take speed 0 and say why in Complaint.
SaverSettings ReadSaverSettings(const std::filesystem::path& folder,
                                const ui::TFormatSettings& locale,
                                std::optional<ui::TSize> screen = std::nullopt);

// The grid and speed of a missing file, for a run that knows no settings folder at all.
SaverSettings FallbackSettings(std::string complaint,
                               std::optional<ui::TSize> screen = std::nullopt);

// The one line the saver prints about a complaint: the file, the reason and what was taken.
std::string ComplaintLine(const std::string& program, const std::filesystem::path& file,
                          const SaverSettings& settings);

} // namespace saver
