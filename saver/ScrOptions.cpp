#include "saver/ScrOptions.h"

#include "saver/SaverOptions.h"

namespace saver {

namespace {

ScrOptions Failed(std::string error) {
    ScrOptions out;
    out.Error = std::move(error);
    return out;
}

} // namespace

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
    std::size_t used = 1;
    if (arg.size() > 2) {
        if (arg[2] != ':') {
            return Failed("argument inconnu : " + std::string(arg));
        }
        value = arg.substr(3);
        hasValue = true;
    } else if (args.size() > 1 && (letter == 'p' || letter == 'c')) {
        value = args[1];
        hasValue = true;
        used = 2;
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
