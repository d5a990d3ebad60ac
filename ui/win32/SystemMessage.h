#pragma once
// The system's text for an error code, for the French lines and boxes of the Windows programs.
// Without windows.h, so that code which only reports an error need not include it.

#include <string>

namespace ui::win32 {

// The system's text for an error code (GetLastError), in UTF-8, without its final full stop or
// line end; "erreur N" when the system has none.
std::string SystemMessage(unsigned long error);

} // namespace ui::win32
