#include "settings/SettingsFile.h"

#include "settings/CodePage1252.h"
#include "settings/SettingTextToInt.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

namespace settings {

namespace {

constexpr const char* kFileName = "Ecran.txt";
constexpr const char* kMissingOnReadNotice = "Il vous manque le fichier Ecran.txt.";
constexpr const char* kMissingOnWriteNotice = "Il manque le fichier Ecran.txt ou il est vide!..";
constexpr const char* kWriteFailedNotice =
    "Impossible d'enregistrer les r\u00E9glages dans le fichier Ecran.txt.";

// A read takes at most this many characters (a line read with a limit of 6 keeps one byte
// for the terminating NUL).
constexpr std::size_t kValueLength = 5;

std::filesystem::file_status StatusOf(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::status(path, error);
}

// A folder of that name is not the settings file.
bool IsFilePresent(const std::filesystem::file_status& status) {
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The file's bytes as a text-mode stream of the run-time library gives them: CR bytes are
// dropped and a byte 0x1A ends the file for good.
class TextModeReader {
public:
    explicit TextModeReader(std::istream& in) : in_(in) {}

    std::optional<char> Next() {
        while (!ended_) {
            const auto c = in_.get();
            if (c == std::istream::traits_type::eof() || c == 0x1A) {
                ended_ = true;
            } else if (c != '\r') {
                return static_cast<char>(c);
            }
        }
        return std::nullopt;
    }

    // One line read: up to kValueLength characters, ending after a line feed. Returns the
    // value's text, cut at its first NUL, or nothing when the end of the file came before any
    // character (the caller's buffer then keeps what it had).
    std::optional<std::string> ReadValue() {
        std::string read;
        while (read.size() < kValueLength) {
            const auto c = Next();
            if (!c) {
                break;
            }
            read += *c;
            if (*c == '\n') {
                break;
            }
        }
        if (read.empty()) {
            return std::nullopt;
        }
        return read.substr(0, read.find('\0'));
    }

private:
    std::istream& in_;
    bool ended_ = false;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool WriteAt0(std::FILE* file, const std::string& bytes) {
    return std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
           std::fflush(file) == 0;
}

// Writes content as the whole file, over the old content in place: the file is never emptied
// before the new bytes are known to fit, and when the write fails, the bytes it covered and
// the old length are put back, so what the user stored before is kept.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& content,
                    const std::filesystem::file_status& status) {
    const bool present = IsFilePresent(status);
    FilePtr file(std::fopen(path.string().c_str(), present ? "r+b" : "wb"));
    if (!file) {
        return false;
    }
    // Unbuffered, so that after a failed write no unwritten bytes are left in a buffer to
    // spoil the repositioning and the repair below.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    // Only a regular file has a length to keep; a device or pipe is just written to.
    const bool regular = present && std::filesystem::is_regular_file(status);
    std::string oldPrefix;
    std::uintmax_t oldSize = 0;
    if (regular) {
        std::error_code error;
        oldSize = std::filesystem::file_size(path, error);
        oldPrefix.resize(content.size());
        oldPrefix.resize(std::fread(oldPrefix.data(), 1, oldPrefix.size(), file.get()));
        if (error || std::ferror(file.get())) {
            return false;
        }
    }

    bool written = WriteAt0(file.get(), content);
    if (written && regular && oldSize > content.size()) {
        std::error_code error;
        std::filesystem::resize_file(path, content.size(), error);
        written = !error;
    }
    if (!written) {
        if (regular || !present) {
            std::clearerr(file.get());
            WriteAt0(file.get(), oldPrefix);
            std::error_code error;
            std::filesystem::resize_file(path, oldSize, error);
        }
        return false;
    }
    return std::fclose(file.release()) == 0;
}

} // namespace

void LoadSettingsValues(SettingsTarget& target, std::istream& bytes) {
    TextModeReader reader(bytes);
    // An empty file never fills the value, and an unfilled value is never converted.
    auto value = reader.ReadValue();
    if (!value) {
        return;
    }
    target.ApplyResolutionIndex(SettingTextToInt(*value, target.FormatSettings()));
    if (auto next = reader.ReadValue()) {
        value = std::move(next);
    }
    target.ApplySpeedPosition(SettingTextToInt(*value, target.FormatSettings()));
}

void ReadSettingsFile(SettingsTarget& target, const std::filesystem::path& dir) {
    const auto path = dir / kFileName;
    if (!IsFilePresent(StatusOf(path))) {
        target.ShowMessage(kMissingOnReadNotice);
        target.Terminate();
        return;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return;
    }
    LoadSettingsValues(target, file);
}

void WriteSettingsFile(SettingsTarget& target, std::int32_t index, const std::string& speedText,
                       const std::filesystem::path& dir) {
    const auto path = dir / kFileName;
    const auto status = StatusOf(path);
    if (!IsFilePresent(status)) {
        target.ShowMessage(kMissingOnWriteNotice);
        target.Terminate();
    }
    const std::string content =
        std::to_string(index) + "\r\n" + EncodeCodePage1252(speedText) + "\r\n";
    if (!WriteWholeFile(path, content, status)) {
        target.ShowMessage(kWriteFailedNotice);
    }
}

} // namespace settings
