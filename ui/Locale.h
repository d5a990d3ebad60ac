#pragma once
// Number formatting conventions. They are always passed in (the application is given them at
// start); no code reads the process's locale, so tests can use unusual separators.

#include <string>

namespace ui {

struct TFormatSettings {
    // UTF-8 text of the digit-group separator ("," in English, a no-break space in French).
    std::string ThousandSeparator = ",";
    // UTF-8 text of the decimal separator.
    std::string DecimalSeparator = ".";
};

} // namespace ui
