/*
 * Turns the command line of a Windows screen saver into a ScrOptions value, and writes the
 * argument that describes one monitor's run. The first argument picks the mode by its letter, and
 * what follows it is taken as a value, as a monitor or as one argument too many. A refusal comes
 * back as a value whose Error holds a French message, with nothing parsed so far carried along.
 * ScrMonitorArgument and ParseMonitor are two ends of one text format, so a change to the fields
 * or their order must be made in both.
 */
#include "saver/ScrOptions.h"

#include "saver/SaverOptions.h"

#include <array>
#include <charconv>
#include <limits>

namespace saver {

namespace {

ScrOptions Failed(std::string error) {
    ScrOptions out;
    out.Error = std::move(error);
    return out;
}

// A whole decimal number within [least, most], nothing else.
template <class Int> std::optional<Int> Number(std::string_view text, Int least, Int most) {
    if (text.empty() || text[0] == '+') {
        return std::nullopt;
    }
    Int value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A number too large for Int sets error, and trailing characters leave stop short of end, so
    // "12x" is refused rather than read as 12.
    if (error != std::errc() || stop != end || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// The value of "/m:" (after the colon): seven numbers separated by commas.
std::optional<ScrMonitor> ParseMonitor(std::string_view text) {
    std::array<std::string_view, 7> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t comma = text.find(',');
        // A comma must be found for the first six fields and must be absent for the seventh.
        // "1,2,3" fails at i = 2, where no comma is left, and an eighth field fails at i = 6. An
        // empty field passes here and is refused by Number.
        if ((comma == std::string_view::npos) != (i + 1 == fields.size())) {
            return std::nullopt;
        }
        fields[i] = text.substr(0, comma);
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    const auto left = Number<std::int32_t>(fields[0], -kScrFarthest, kScrFarthest);
    const auto top = Number<std::int32_t>(fields[1], -kScrFarthest, kScrFarthest);
    const auto width = Number<std::int32_t>(fields[2], 1, kScrLargestMonitor);
    const auto height = Number<std::int32_t>(fields[3], 1, kScrLargestMonitor);
    const auto index = Number<std::uint32_t>(fields[4], 0, 1023);
    // A handle's value is a pointer's: those that read as negative are the pseudo-handles
    // (-1 is the current process itself, -2 its current thread), which a process always has,
    // so that a run started by hand with them would wait for itself and never end.
    constexpr std::uint64_t kLastHandle = std::numeric_limits<std::int64_t>::max();
    const auto event = Number<std::uint64_t>(fields[5], 1, kLastHandle);
    const auto supervisor = Number<std::uint64_t>(fields[6], 1, kLastHandle);
    // The empty results are tested first, so the sums only dereference values that exist. They
    // keep the right and bottom edges within the same limit as the left and top.
    if (!left || !top || !width || !height || !index || !event || !supervisor ||
        *left + *width > kScrFarthest || *top + *height > kScrFarthest) {
        return std::nullopt;
    }
    return ScrMonitor{*left, *top, *width, *height, *index, *event, *supervisor};
}

// "/m:..." or "-M:...": the argument of one monitor's run, else nullopt.
std::optional<std::string_view> MonitorValue(std::string_view arg) {
    if (arg.size() < 3 || (arg[0] != '/' && arg[0] != '-') || (arg[1] | 0x20) != 'm' ||
        arg[2] != ':') {
        return std::nullopt;
    }
    return arg.substr(3);
}

} // namespace

// Checks no ranges: a monitor outside ParseMonitor's limits still gives a text, which the parser
// then refuses.
std::string ScrMonitorArgument(const ScrMonitor& m) {
    return "/m:" + std::to_string(m.Left) + "," + std::to_string(m.Top) + "," +
           std::to_string(m.Width) + "," + std::to_string(m.Height) + "," +
           std::to_string(m.Index) + "," + std::to_string(m.EndEvent) + "," +
           std::to_string(m.Supervisor);
}

ScrOptions ParseScrOptions(std::span<const std::string_view> args) {
    ScrOptions out;
    if (args.empty()) {
        return out; // as the system's settings page runs a saver it only knows by file name
    }
    const std::string_view arg = args[0];
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
        return Failed("argument inconnu : " + std::string(arg));
    }
    const char letter = static_cast<char>(arg[1] | 0x20); // lower case for ASCII letters
    std::string_view value;
    bool hasValue = false;
    // Counts the arguments consumed so far; the first one beyond them is reported as superfluous.
    std::size_t used = 1;
    if (arg.size() > 2) {
        if (arg[2] != ':') {
            return Failed("argument inconnu : " + std::string(arg));
        }
        value = arg.substr(3);
        // "/p:" counts as having a value, though an empty one, so it goes on to ParseWindowId
        // instead of getting the message about a missing window.
        hasValue = true;
    } else if (args.size() > 1 && (letter == 'p' || letter == 'c')) {
        value = args[1];
        hasValue = true;
        used = 2;
    }
    std::optional<ScrMonitor> monitor;
    // Only "/s" followed by exactly one argument can name a monitor. Anything else there leaves
    // used at 1 and is refused below as superfluous, while a malformed "/m:" gets its own message.
    if (letter == 's' && !hasValue && args.size() == 2) {
        if (const auto text = MonitorValue(args[1])) {
            monitor = ParseMonitor(*text);
            if (!monitor) {
                return Failed("moniteur invalide : " + std::string(args[1]));
            }
            used = 2;
        }
    }
    if (args.size() > used) {
        return Failed("argument en trop : " + std::string(args[used]));
    }
    switch (letter) {
    case 's':
        if (hasValue) {
            return Failed("l'option /s ne prend pas de valeur : " + std::string(arg));
        }
        out.Mode = ScrMode::FullScreen;
        out.Monitor = monitor;
        return out;
    case 'c':
        out.Mode = ScrMode::Configure;
        break;
    case 'p':
        if (!hasValue) {
            return Failed("l'option /p demande la fenêtre de l'aperçu");
        }
        out.Mode = ScrMode::Preview;
        break;
    default:
        return Failed("argument inconnu : " + std::string(arg));
    }
    // Reached by /c and /p only; /c without a value leaves Window at its default.
    if (hasValue) {
        const auto window = ParseWindowId(value);
        if (!window) {
            return Failed("identifiant de fenêtre invalide : " + std::string(value));
        }
        out.Window = *window;
    }
    return out;
}

std::string ScrUsage() {
    return "usage : pluie.scr [/s | /c | /p FENÊTRE]\n"
           "/s : la pluie sur tout l'écran\n"
           "/c : la fenêtre \"Réglages\" (aussi sans argument)\n"
           "/p FENÊTRE : la pluie dans la fenêtre d'aperçu\n"
           "Réglages : %APPDATA%\\pluie\\Ecran.txt\n";
}

} // namespace saver
