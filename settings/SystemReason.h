#pragma once
// Why a system call failed, in the words of the program's own messages. Every line that the
// programs print is French, the reason included: the errors that their calls on folders,
// files and programs can meet have a French text here; any other error keeps the system's own
// text, which names it at least.

#include <string>

namespace settings {

// The reason for errno value `error`: a French text without a capital or a full stop, to be
// put after "path : " ("permission refusée"), or the system's text for an error that has none.
std::string SystemReason(int error);

} // namespace settings
