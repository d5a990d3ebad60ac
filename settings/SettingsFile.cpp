#include "settings/SettingsFile.h"

#include "settings/CodePage1252.h"
#include "settings/NewFile.h"
#include "settings/SettingTextToInt.h"

#include <cerrno>
#include <istream>
#include <optional>
#include <streambuf>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace settings {

namespace {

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

// The file is reached through a descriptor. It is opened without waiting (O_NONBLOCK: the
// opening of a FIFO or a device would otherwise wait for its other end), and only what the
// descriptor then shows to be a regular file is used: a check of the name before the opening
// could be outdone by a swap between the two.
#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif
#ifdef _WIN32
constexpr int kNoWait = 0; // the file system holds no FIFOs or devices there
#else
constexpr int kNoWait = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }

    // The regular file at path opened with flags (O_RDONLY, O_RDWR, O_WRONLY, maybe
    // O_CREAT), or an empty handle, with errno telling why.
    static FileHandle OpenRegular(const std::filesystem::path& path, int flags) {
#ifdef _WIN32
        FileHandle file(::_wopen(path.c_str(), flags | O_BINARY, _S_IREAD | _S_IWRITE));
#else
        FileHandle file(::open(path.c_str(), flags | kNoWait, 0666));
#endif
        struct stat status {};
        if (file.fd_ >= 0 && (::fstat(file.fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
            file = FileHandle();
            errno = ENXIO;
        }
        return file;
    }

    explicit operator bool() const {
        return fd_ >= 0;
    }
    int Fd() const {
        return fd_;
    }

    std::optional<std::uintmax_t> Size() const {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            return std::nullopt;
        }
        return static_cast<std::uintmax_t>(status.st_size);
    }

    // Up to size bytes from the start of the file; nothing on a read error.
    std::optional<std::string> ReadPrefix(std::size_t size) const {
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            return std::nullopt;
        }
        std::string bytes(size, '\0');
        std::size_t done = 0;
        while (done < size) {
            const auto n = ::read(fd_, bytes.data() + done, static_cast<unsigned>(size - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return std::nullopt;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }

    // Writes all of bytes from the start of the file.
    bool WriteAt0(const std::string& bytes) const {
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            return false;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto n =
                ::write(fd_, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Truncate(std::uintmax_t size) const {
        return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
    }

    // Closes the file; false when the system reports that the bytes may not have reached it.
    bool Close() {
        return ::close(std::exchange(fd_, -1)) == 0;
    }

private:
    int fd_ = -1;
};

// A read-only stream buffer over a descriptor; a read error ends the stream.
class FileReadBuffer : public std::streambuf {
public:
    explicit FileReadBuffer(const FileHandle& file) : file_(file) {}

protected:
    int_type underflow() override {
        while (true) {
            const auto n = ::read(file_.Fd(), buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return traits_type::eof();
            }
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(buffer_[0]);
        }
    }

private:
    const FileHandle& file_;
    char buffer_[4096];
};

// Writes content as the whole file, over the old content in place: the file is never emptied
// before the new bytes are known to fit, and when the write fails, the bytes it covered and
// the old length are put back, so what the user stored before is kept. A file that may be
// written but not read cannot be kept that way: it is emptied and written, as a plain opening
// for writing does. Anything but a regular file is not written.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& content, bool present) {
    FileHandle file = FileHandle::OpenRegular(path, O_RDWR | (present ? 0 : O_CREAT));
    if (!file) {
        if (!present || errno != EACCES) {
            return false;
        }
        file = FileHandle::OpenRegular(path, O_WRONLY);
        return file && file.Truncate(0) && file.WriteAt0(content) && file.Close();
    }
    const auto oldSize = file.Size();
    const auto oldPrefix = file.ReadPrefix(content.size());
    if (!oldSize || !oldPrefix) {
        return false;
    }
    bool written = file.WriteAt0(content);
    if (written && *oldSize > content.size()) {
        written = file.Truncate(content.size());
    }
    if (!written) {
        file.WriteAt0(*oldPrefix);
        file.Truncate(*oldSize);
        return false;
    }
    return file.Close();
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
    const auto path = dir / SettingsFileName;
    if (!IsFilePresent(StatusOf(path))) {
        target.ShowMessage(MissingOnReadNotice);
        target.Terminate();
        return;
    }
    // A FIFO, a device or a socket of that name is a file that cannot be opened.
    const FileHandle file = FileHandle::OpenRegular(path, O_RDONLY);
    if (!file) {
        return;
    }
    FileReadBuffer buffer(file);
    std::istream bytes(&buffer);
    LoadSettingsValues(target, bytes);
}

std::string SpeedTextToStore(std::string_view speedText, const ui::TFormatSettings& format) {
    const std::string& separator = format.ThousandSeparator;
    if (separator.empty() || CodePage1252StandsFor(separator)) {
        return std::string(speedText);
    }
    std::string out;
    for (std::size_t at = 0; at < speedText.size();) {
        if (speedText.substr(at, separator.size()) == separator) {
            at += separator.size();
        } else {
            out += speedText[at++];
        }
    }
    return out;
}

void WriteSettingsFile(SettingsTarget& target, std::int32_t index, const std::string& speedText,
                       const std::filesystem::path& dir) {
    const auto path = dir / SettingsFileName;
    const bool present = IsFilePresent(StatusOf(path));
    if (!present) {
        target.ShowMessage(kMissingOnWriteNotice);
        target.Terminate();
    }
    const std::string content =
        std::to_string(index) + "\r\n" +
        EncodeCodePage1252(SpeedTextToStore(speedText, target.FormatSettings())) + "\r\n";
    if (!present) {
        // A file that is made appears whole or not at all: a reader (the hidden settings
        // instance, a screen saver) never finds it empty, and a run that is stopped half-way
        // leaves no empty file behind.
        const NewFileResult made = MakeNewFile(path, content, 0666);
        if (made.Result == NewFileResult::Outcome::Made) {
            return;
        }
        if (made.Result == NewFileResult::Outcome::Failed) {
            target.ShowMessage(kWriteFailedNotice);
            return;
        }
        // An entry that appeared meanwhile, or one that is no file (a folder, a link to
        // nowhere): written over as before, or reported.
    }
    if (!WriteWholeFile(path, content, present)) {
        target.ShowMessage(kWriteFailedNotice);
    }
}

} // namespace settings
