#pragma once
// The settings file is single-byte text in the Western European Windows code page (1252);
// the program keeps its strings in UTF-8. These functions convert between the two, with the
// code page's table of ui/CodePage1252.h.

#include "ui/CodePage1252.h"

#include <string>
#include <string_view>

namespace settings {

// The character that one byte of the code page stands for (ui/CodePage1252.h holds the
// code page's table): every byte has a character, so decoding never fails.
using ui::CodePage1252ToUnicode;

// Bytes of the code page to UTF-8. Every byte sequence decodes, and encoding the result gives
// the same bytes back.
std::string DecodeCodePage1252(std::string_view bytes);

// UTF-8 to bytes of the code page. A character that the code page cannot hold becomes:
// - a no-break space (0xA0) when it is a no-break space of another width (U+2007 figure
//   space, U+202F narrow no-break space). Locales write such spaces between digit groups, so
//   a number grouped that way still reads back as a number;
// - a plain space (0x20) when it is another space of the Unicode space separators
//   (U+1680, U+2000..U+200A, U+205F, U+3000);
// - otherwise "?", one per character, as the system's conversion does by default.
// A malformed UTF-8 sequence counts as one character that the code page cannot hold.
std::string EncodeCodePage1252(std::string_view utf8);

// Whether EncodeCodePage1252 gives every character of the text a byte of its own or a space
// that stands in for it, that is no "?" for a character other than "?" itself.
bool CodePage1252StandsFor(std::string_view utf8);

} // namespace settings
