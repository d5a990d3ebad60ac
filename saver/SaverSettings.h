#pragma once
// The saver's grid and speed, read from the same settings file as the dialog's, with the same
// reading rules and presets. Nobody is there to answer a box while a screen saver runs, so a
// file that is missing or cannot be used gives a fixed grid and speed and a line to print.

#include "ui/Locale.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace saver {

struct SaverSettings {
    std::int32_t ColumnCount = 0;
    std::int32_t RowCount = 0;
    std::int32_t SpinCount = 0;
    // Why the fixed grid and speed were taken instead of the file's; empty when the file was
    // read whole.
    std::string Complaint;
};

// Reads "Ecran.txt" in folder as the dialog does: the index is brought into -1..7 as the
// radio group does, a preset gives the grid (no preset selected: the 1024X768 row, the grid
// the dialog's countdown gives), and the speed position gives SpinCount by the dialog's speed
// rule. A file that is missing, cannot be read, is empty, or holds a value that does not
// convert gives the 1024X768 grid and speed 0, with the reason in Complaint.
SaverSettings ReadSaverSettings(const std::filesystem::path& folder,
                                const ui::TFormatSettings& locale);

// The same, for a run that knows no settings folder at all.
SaverSettings FallbackSettings(std::string complaint);

// The one line the saver prints about a complaint: the file, the reason and what was taken.
std::string ComplaintLine(const std::string& program, const std::filesystem::path& file,
                          const std::string& complaint);

} // namespace saver
