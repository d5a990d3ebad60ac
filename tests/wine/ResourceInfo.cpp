// resource-info FILE: prints what the system's Properties page of a program and its loader
// read from the program's resources, one "name<TAB>value" line each (UTF-8):
//   version   the fixed file version of the version block (a.b.c.d)
//   NAME      each string of the version block's first string table that is asked for below
//   manifest  the manifest (resource 1 of type 24), on one line with its line ends removed
//   icons     the images of the icon group MAINICON: "WxH png" or "WxH N-bit", space-separated
//   icon-N    the N x N image of that group when it is a 32-bit bitmap: its colour pixels as
//             hexadecimal RGBA, rows from the top
// Exit code 1 when the file cannot be opened as a program.
#include "tests/wine/Utf16.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintVersionBlock(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) {
        return;
    }
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file, 0, size, block.data())) {
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
        fixed != nullptr) {
        std::printf("version\t%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    }
    struct Translation {
        WORD Language;
        WORD CodePage;
    };
    Translation* translation = nullptr;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return;
    }
    wchar_t table[64];
    swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation->Language,
             translation->CodePage);
    for (const wchar_t* name : {L"FileDescription", L"ProductName", L"FileVersion",
                                L"ProductVersion", L"LegalCopyright"}) {
        wchar_t* value = nullptr;
        if (VerQueryValueW(block.data(), (std::wstring(table) + name).c_str(),
                           reinterpret_cast<void**>(&value), &length) &&
            value != nullptr) {
            std::printf("%s\t%s\n", Utf8(name).c_str(), Utf8(value).c_str());
        }
    }
}

bool PrintManifest(const wchar_t* file) {
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return false;
    }
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const char* bytes =
        loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes != nullptr) {
        std::string text(bytes, SizeofResource(module, found));
        std::string line;
        for (char c : text) {
            if (c != '\r' && c != '\n') {
                line += c;
            }
        }
        std::printf("manifest\t%s\n", line.c_str());
    }
    FreeLibrary(module);
    return true;
}

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE Width, Height, Colours, Reserved;
    WORD Planes, BitCount;
    DWORD Bytes;
    WORD Id;
};
#pragma pack(pop)

void PrintIcons(const wchar_t* file) {
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return;
    }
    const auto resource = [module](const wchar_t* name, const wchar_t* type, DWORD& size) {
        HRSRC found = FindResourceW(module, name, type);
        HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
        size = found != nullptr ? SizeofResource(module, found) : 0;
        return loaded != nullptr ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    };
    DWORD size = 0;
    const unsigned char* group = resource(L"MAINICON", RT_GROUP_ICON, size);
    if (group == nullptr || size < 6) {
        FreeLibrary(module);
        return;
    }
    const WORD count = *reinterpret_cast<const WORD*>(group + 4);
    std::string list;
    std::string pixels;
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupIconEntry) <= size; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group + 6 + i * sizeof(GroupIconEntry), sizeof entry);
        const int side = entry.Width == 0 ? 256 : entry.Width;
        DWORD imageSize = 0;
        const unsigned char* image = resource(MAKEINTRESOURCEW(entry.Id), RT_ICON, imageSize);
        std::string kind = "missing";
        if (image != nullptr && imageSize >= 8 && std::memcmp(image, "\x89PNG", 4) == 0) {
            kind = "png";
        } else if (image != nullptr && imageSize >= sizeof(BITMAPINFOHEADER)) {
            BITMAPINFOHEADER header;
            std::memcpy(&header, image, sizeof header);
            kind = std::to_string(header.biBitCount) + "-bit";
            const DWORD colourBytes = static_cast<DWORD>(side) * side * 4;
            if (header.biBitCount == 32 && header.biWidth == side &&
                imageSize >= header.biSize + colourBytes) {
                // Bottom-up BGRA rows.
                const unsigned char* colour = image + header.biSize;
                std::string hex;
                char byte[3];
                for (int y = side - 1; y >= 0; --y) {
                    for (int x = 0; x < side; ++x) {
                        const unsigned char* p = colour + (y * side + x) * 4;
                        for (const unsigned char c : {p[2], p[1], p[0], p[3]}) {
                            std::snprintf(byte, sizeof byte, "%02x", c);
                            hex += byte;
                        }
                    }
                }
                pixels += "icon-" + std::to_string(side) + "\t" + hex + "\n";
            }
        }
        list += (list.empty() ? "" : " ") + std::to_string(side) + "x" + std::to_string(side) +
                " " + kind;
    }
    std::printf("icons\t%s\n%s", list.c_str(), pixels.c_str());
    FreeLibrary(module);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource-info FILE\n");
        return 2;
    }
    if (!PrintManifest(argv[1])) {
        std::fprintf(stderr, "resource-info: cannot open the file as a program\n");
        return 1;
    }
    PrintVersionBlock(argv[1]);
    PrintIcons(argv[1]);
    return 0;
}
