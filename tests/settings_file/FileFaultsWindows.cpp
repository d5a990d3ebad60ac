#include "FileFaults.h"

#include <cstdlib>
#include <stdexcept>

#include <io.h>
#include <windows.h>

namespace filefaults {

namespace fs = std::filesystem;

namespace {

// What the unopenable file holds, so that Intact can tell that nobody wrote to it.
constexpr char kContent[] = "3\r\n15\r\n";
constexpr DWORD kContentSize = sizeof kContent - 1;

} // namespace

struct UnopenableFile::State {
    fs::path path;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

UnopenableFile::UnopenableFile(const fs::path& path) : state_(std::make_unique<State>()) {
    state_->path = path;
    // No sharing: every other open of the file fails with a sharing violation until the
    // handle is closed.
    state_->handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (state_->handle == INVALID_HANDLE_VALUE ||
        !::WriteFile(state_->handle, kContent, kContentSize, &written, nullptr) ||
        written != kContentSize) {
        throw std::runtime_error("cannot make " + path.string());
    }
}

UnopenableFile::~UnopenableFile() {
    if (state_->handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(state_->handle);
    }
}

bool UnopenableFile::Intact() const {
    char buffer[64] = {};
    DWORD read = 0;
    LARGE_INTEGER size{};
    return fs::is_regular_file(state_->path) && ::GetFileSizeEx(state_->handle, &size) &&
           size.QuadPart == kContentSize &&
           ::SetFilePointer(state_->handle, 0, nullptr, FILE_BEGIN) == 0 &&
           ::ReadFile(state_->handle, buffer, sizeof buffer, &read, nullptr) &&
           std::string(buffer, read) == kContent;
}

namespace {

// A file with a mapped view cannot be shortened (ERROR_USER_MAPPED_FILE) until the view and
// the mapping are gone; writing to it through another handle still works.
class MappedView : public FailingSave {
public:
    explicit MappedView(const fs::path& file) {
        handle_ = ::CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE) {
            mapping_ = ::CreateFileMappingW(handle_, nullptr, PAGE_READONLY, 0, 0, nullptr);
        }
        if (mapping_ != nullptr) {
            view_ = ::MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
        }
        if (view_ == nullptr) {
            Release();
            throw std::runtime_error("cannot map " + file.string());
        }
    }
    ~MappedView() override { Release(); }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

private:
    void Release() {
        if (view_ != nullptr) {
            ::UnmapViewOfFile(view_);
        }
        if (mapping_ != nullptr) {
            ::CloseHandle(mapping_);
        }
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    const void* view_ = nullptr;
};

void IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int,
                            uintptr_t) {}

} // namespace

std::unique_ptr<FailingSave> FailingSave::Arrange(const fs::path& file, std::size_t newSize) {
    if (newSize >= fs::file_size(file)) {
        return nullptr;
    }
    return std::make_unique<MappedView>(file);
}

std::size_t OpenFileCount() {
    // The C runtime's descriptors: every file opened with fopen or a file stream has one. A
    // descriptor that is not open is an invalid parameter, which must not end the process.
    const _invalid_parameter_handler saved =
        ::_set_invalid_parameter_handler(IgnoreInvalidParameter);
    std::size_t count = 0;
    for (int fd = 0; fd < 2048; ++fd) {
        if (::_get_osfhandle(fd) != -1) {
            ++count;
        }
    }
    ::_set_invalid_parameter_handler(saved);
    return count;
}

} // namespace filefaults
