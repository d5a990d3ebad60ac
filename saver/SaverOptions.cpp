/*
 * Turns the arguments and the environment's window into a SaverOptions, and answers the questions
 * a start asks of it. ParseSaverOptions comes first; the functions that choose the display path or
 * answer without a run only read its result. Parsing errors are kept as text in that result rather
 * than thrown, and a caller must look at Error before relying on the other fields.
 */
#include "saver/SaverOptions.h"

#include <charconv>
#include <limits>
#include <ostream>

namespace saver {

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
    int base = 10;
    // The length test leaves a bare "0x" to the decimal parse, which stops at the x and refuses
    // it. "0x1A" loses its prefix and gives 26.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes a sign; an id has none.
    if (text.empty() || text[0] == '+' || text[0] == '-') {
        return std::nullopt;
    }
    // Wider than an id, so that 4294967296 is read and then refused by the range test instead of
    // being cut to 32 bits; 4294967295 still passes.
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // Stopping short of the end means trailing text, as in "12ab". A number too large even for 64
    // bits comes back as an error.
    if (error != std::errc() || stop != end || value == 0 ||
        value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

SaverOptions ParseSaverOptions(std::span<const std::string_view> args, const char* envWindow) {
    SaverOptions out;
    bool root = false;
    std::optional<std::uint32_t> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-root" || arg == "--root") {
            root = true;
        } else if (arg == "-window-id" || arg == "--window-id" || arg == "-display" ||
                   arg == "--display") {
            if (i + 1 >= args.size()) {
                out.Error = "l'option " + std::string(arg) + " demande une valeur";
                return out;
            }
            // The next argument is the value whatever it looks like: "-display -root" names a
            // display "-root" and does not select the root window.
            const std::string_view value = args[++i];
            if (arg.ends_with("display")) {
                out.Display = std::string(value);
                continue;
            }
            // The last id given wins, but an invalid one ends the parse even after a good one.
            given = ParseWindowId(value);
            if (!given) {
                out.Error = "identifiant de fenêtre invalide : " + std::string(value);
                return out;
            }
        } else if (arg == "-wayland" || arg == "--wayland" || arg == "-x11" || arg == "--x11") {
            const DisplayPath path =
                arg.ends_with("wayland") ? DisplayPath::Wayland : DisplayPath::X11;
            // Repeating the same choice is accepted; only two different ones conflict, in either
            // order.
            if (out.Path != DisplayPath::FromEnvironment && out.Path != path) {
                out.Error = "les options --wayland et --x11 s'excluent";
                return out;
            }
            out.Path = path;
        } else if (arg == "-h" || arg == "-help" || arg == "--help") {
            // Parsing goes on, so an error later on the line is still found and wins over the
            // help: "-h --foo" ends with 2, not 0.
            out.Help = true;
        } else {
            out.Error = "option inconnue : " + std::string(arg);
            return out;
        }
    }
    // The Wayland path draws on surfaces of its own, never in a window given.
    if (out.Path == DisplayPath::Wayland) {
        // Tested after the loop, so the order of the options does not matter. The environment's
        // window is not read on this path, and even an invalid value there causes no error.
        if (given || root) {
            out.Error = "l'option --wayland ne va pas avec une fenêtre donnée (-root, -window-id)";
        }
        return out;
    }
    // Returns before the environment is read, so an invalid variable does no harm here. With
    // "-root -window-id 5" the target is window 5.
    if (given) {
        out.Where = Target::Given;
        out.WindowId = *given;
        return out;
    }
    // An empty variable counts as unset; any other value must be an id.
    if (envWindow != nullptr && *envWindow != '\0') {
        const auto id = ParseWindowId(envWindow);
        if (!id) {
            out.Error = std::string("XSCREENSAVER_WINDOW n'est pas un identifiant de fenêtre : ") +
                        envWindow;
            // Sets this apart from a command-line error: AnswerWithoutRun then prints no usage and
            // does not return 2. Where is still OwnWindow at this point, so Error must be tested
            // first.
            out.ErrorInEnvironment = true;
            return out;
        }
        out.Where = Target::Given;
        out.WindowId = *id;
        return out;
    }
    out.Where = root ? Target::Root : Target::OwnWindow;
    return out;
}

DisplayPath FirstPath(const SaverOptions& options, const char* waylandDisplay) {
    if (options.Path != DisplayPath::FromEnvironment) {
        return options.Path;
    }
    // An empty WAYLAND_DISPLAY counts as unset.
    const bool compositor = waylandDisplay != nullptr && *waylandDisplay != '\0';
    // A root or given window is an X window, so either one leads to X11 even inside a Wayland
    // session.
    return compositor && options.Where == Target::OwnWindow ? DisplayPath::Wayland
                                                            : DisplayPath::X11;
}

bool FallsBackToX11(const SaverOptions& options, const char* xDisplay) {
    if (options.Path == DisplayPath::Wayland) {
        return false;
    }
    // A display named by option is enough, even with DISPLAY unset or empty.
    return options.Display.has_value() || (xDisplay != nullptr && *xDisplay != '\0');
}

std::string SaverUsage(const std::string& program) {
    // The text carries its own final line break, which AnswerWithoutRun relies on. It also states
    // the targets, path choice and exit codes, so a change to those must be made here too.
    return "usage : " + program +
           " [-root | -window-id ID] [-display AFFICHAGE] [--wayland | --x11]\n"
           "  -window-id ID  la pluie dans la fenêtre ID (décimal ou 0x hexadécimal)\n"
           "  -root          la pluie dans la fenêtre racine de l'écran\n"
           "  sans option    une fenêtre plein écran, qu'un clic gauche ou une touche ferme ;\n"
           "                 dans une session Wayland (WAYLAND_DISPLAY) dont le compositeur\n"
           "                 offre la couche de surfaces (layer-shell), une surface par sortie,\n"
           "                 que ferment une touche, un bouton, la molette, un toucher ou un\n"
           "                 déplacement du pointeur\n"
           "  --wayland      toujours les sorties du compositeur Wayland\n"
           "  --x11          toujours l'affichage X, même dans une session Wayland\n"
           "La variable XSCREENSAVER_WINDOW, quand elle est définie, désigne la fenêtre.\n"
           "Réglages : $XDG_CONFIG_HOME/pluie/Ecran.txt (~/.config/pluie/Ecran.txt).\n"
           "Code de sortie : 1 quand la pluie ne peut démarrer (fenêtre absente,\n"
           "XSCREENSAVER_WINDOW qui ne désigne aucune fenêtre, compositeur Wayland sans\n"
           "layer-shell ni affichage X) ou que l'affichage est perdu, 2 pour une ligne de\n"
           "commande inconnue.\n";
}

std::optional<int> AnswerWithoutRun(const SaverOptions& options, const std::string& program,
                                    std::ostream& out, std::ostream& err) {
    // Tested before the help, so a faulty line is an error even when it also asks for help. An
    // error from the environment passes this test, and help asked for with it is still given.
    if (!options.Error.empty() && !options.ErrorInEnvironment) {
        err << program << ": " << options.Error << '\n' << SaverUsage(program);
        return 2;
    }
    if (options.Help) {
        out << SaverUsage(program);
        return 0;
    }
    return std::nullopt;
}

} // namespace saver
