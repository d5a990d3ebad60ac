/*
 * Fetches the system's text for an error code and trims it to a bare phrase in UTF-8.
 */
#include "ui/win32/SystemMessage.h"

#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Internal.h"

namespace ui::win32 {

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 ? std::wstring(text, n) : L"erreur " + std::to_wstring(error);
    // The system allocated this buffer, so it is freed here; after a failed call the pointer is
    // still null, which LocalFree accepts.
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    return Utf8(message);
}

} // namespace ui::win32
