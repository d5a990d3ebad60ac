#pragma once
// The settings file "Ecran.txt": two text lines, the resolution index and the speed text, in
// the single-byte Windows-1252 code page.

#include "ui/Locale.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace settings {

// The settings file's name, in the folder that a run reads it from.
inline constexpr const char* SettingsFileName = "Ecran.txt";

// What the reader and the writer need from the settings dialog and the application.
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;
    // A plain modal notice; returns when the user has pressed OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // Asks the application to end (posts the request and returns).
    virtual void Terminate() = 0;
    // The loaded values, handed over unchanged: the dialog brings them into its own ranges.
    virtual void ApplyResolutionIndex(std::int32_t index) = 0;
    virtual void ApplySpeedPosition(std::int32_t position) = 0;
    // The number formats with which the stored values are converted.
    virtual const ui::TFormatSettings& FormatSettings() const = 0;
};

// Both functions work on the file "Ecran.txt" in the folder dir; the program passes the current
// directory.

// Loads the file from dir. When no file of that name is there (a folder does not count), shows
// "Il vous manque le fichier Ecran.txt.", asks the application to end and loads nothing. A file
// that cannot be opened loads nothing, silently; so does anything that is not a regular file
// (a FIFO, a device, a socket), which is never waited for. Otherwise as LoadSettingsValues.
void ReadSettingsFile(SettingsTarget& target, const std::filesystem::path& dir = ".");

// The notice that ReadSettingsFile gives when the file is not there.
inline constexpr const char* MissingOnReadNotice = "Il vous manque le fichier Ecran.txt.";

// Takes the two values from a stream of the file's raw bytes, as the run-time library's text
// mode and its line read with a limit of 6 would give them:
// - every CR byte is dropped wherever it stands, and a byte 0x1A ends the file;
// - a value is at most 5 characters: a read stops after a line feed (which stays in the
//   value), after 5 characters or at the end of the file, so the rest of a longer line becomes
//   the next value; a NUL ends the value's text (it still counts among the 5);
// - a read that finds the end of the file at once leaves the previous value in place, so a
//   file of one line gives that line twice;
// - the first value is converted (SettingTextToInt) and applied as the resolution index before
//   the second is taken, then the second is converted and applied as the speed position.
// A conversion error propagates and nothing after it is applied. A file with no character at
// all loads nothing. A read error counts as the end of the file.
void LoadSettingsValues(SettingsTarget& target, std::istream& bytes);

// The speed text as the file holds it, before its encoding to the code page. The up-down
// control writes 1000 with the locale's digit-group separator; when the code page has nothing
// to stand for that separator (U+066C of the Arabic locales), it is left out wherever it
// stands, since a "?" in its place would read back as no number at all in any locale: "1000"
// reads back as the same speed in that locale and in every other. Any other text is kept.
std::string SpeedTextToStore(std::string_view speedText, const ui::TFormatSettings& format);

// Writes the file in dir: the index in decimal, CR LF, the speed text (UTF-8, without a
// digit-group separator that the code page cannot hold, see SpeedTextToStore, then encoded to
// the code page, see EncodeCodePage1252), CR LF, and nothing else. When no file of that name is
// there, first shows "Il manque le fichier Ecran.txt ou il est vide!.." and asks the
// application to end, then makes the file all the same, whole or not at all (MakeNewFile: no
// reader finds it empty or half written, and a writer stopped half-way leaves no file; an entry
// that appears meanwhile is written as a file that was there). When the file cannot be made or
// opened for writing, is not a regular file (a FIFO or a device is never waited for), or the
// write fails, shows "Impossible d'enregistrer les réglages dans le fichier Ecran.txt." and the
// run goes on. The content that the file had before is kept in that case: the new content is
// written over it in place (so that the file keeps its links, owner and mode), the file is
// shortened only once the new content is in, and a failed write puts the old bytes and length
// back. A file that may be written but not read is emptied and written instead, since its old
// content cannot be read to be kept.
void WriteSettingsFile(SettingsTarget& target, std::int32_t index, const std::string& speedText,
                       const std::filesystem::path& dir = ".");

} // namespace settings
