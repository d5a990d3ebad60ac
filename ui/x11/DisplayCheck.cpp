/*
 * Works out which display Qt would open and tests an X display before Qt does. ChooseDisplay
 * gathers the platform list and display names, with the command line ahead of the environment, and
 * the DisplayCheck constructor takes that result through a series of early returns. Each return
 * leaves problem_ either empty or holding the one line to print. The tests run from cheap to
 * costly: names first, then a real connection, then the screen and its default visual.
 */
#include "ui/x11/DisplayCheck.h"

#include "ui/x11/Xcb.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace ui::x11 {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The value of a Qt option (-name value, or --name value), the last one given; empty if none.
std::string OptionValue(int argc, char** argv, std::string_view name) {
    // A name given as the last argument has no value after it and is ignored. "--display" loses
    // one dash, so both spellings meet the same comparison.
    std::string value;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (arg.starts_with("--")) {
            arg.remove_prefix(1);
        }
        if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name &&
            argv[i + 1] != nullptr) {
            // Stepping over the value keeps it from being read as an option itself.
            value = argv[++i];
        }
    }
    return value;
}

// The names in a platform list ("xcb;wayland", "xcb:option=value"), in order.
std::vector<std::string> PlatformNames(std::string_view list) {
    // "xcb:option=value;wayland" is cut at 16, giving "xcb", then "wayland". A trailing ';' adds
    // no name, but a leading one gives an empty first name.
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        const std::string_view entry = list.substr(0, end);
        names.emplace_back(entry.substr(0, std::min(entry.find(':'), entry.size())));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

DisplayChoice ChooseDisplay(int argc, char** argv) {
    DisplayChoice choice;
    choice.Platforms = OptionValue(argc, argv, "platform");
    if (choice.Platforms.empty()) {
        choice.Platforms = Environment("QT_QPA_PLATFORM");
    }
    choice.XDisplay = OptionValue(argc, argv, "display");
    if (choice.XDisplay.empty()) {
        choice.XDisplay = Environment("DISPLAY");
    }
    if (choice.Platforms.empty() && !choice.XDisplay.empty()) {
        choice.Platforms = "xcb;wayland"; // as the backend asks for it
    }
    choice.WaylandDisplay = Environment("WAYLAND_DISPLAY");
    return choice;
}

DisplayCheck::DisplayCheck(const DisplayChoice& choice) {
    const std::vector<std::string> platforms = PlatformNames(choice.Platforms);
    if (platforms.empty() && choice.XDisplay.empty() && !choice.WaylandDisplay.empty()) {
        return; // Qt picks the platform of the session itself
    }
    if (!platforms.empty() && platforms.front() != "xcb") {
        return; // not X: Qt opens and reports it
    }
    bool waylandFollows = false;
    for (std::size_t i = 1; i < platforms.size(); ++i) {
        waylandFollows = waylandFollows || platforms[i] == "wayland";
    }
    // Being listed after xcb is not enough: WAYLAND_DISPLAY must also be set for a failure of X to
    // go unreported.
    const bool fallback = waylandFollows && !choice.WaylandDisplay.empty();

    if (choice.XDisplay.empty()) {
        if (!fallback) {
            problem_ = "aucun affichage n'a pu être ouvert : la variable DISPLAY n'est pas "
                       "définie, aucun affichage X n'est donc nommé";
        }
        return;
    }
    int screenNumber = 0;
    connection_ = xcb_connect(choice.XDisplay.c_str(), &screenNumber);
    // xcb_connect returns an object even when it fails, never null, so the error has to be asked
    // for; the destructor releases that object too.
    if (xcb_connection_has_error(connection_) != 0) {
        if (!fallback) {
            problem_ = "aucun affichage n'a pu être ouvert : l'affichage X " +
                       Quoted(choice.XDisplay) + " ne peut être joint";
        }
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    // The server has answered by now, so fallback no longer counts: an unusable screen is reported
    // even when Wayland follows in the list.
    if (screens.rem == 0) {
        problem_ = "aucun affichage n'a pu être ouvert : l'affichage X " + Quoted(choice.XDisplay) +
                   " n'a pas d'écran " + std::to_string(screenNumber);
        return;
    }
    const xcb_screen_t* screen = screens.data;
    const xcb_visualtype_t* visual = VisualOf(setup, screen->root_visual);
    const bool trueColour = visual != nullptr && (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                                  visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
    // Both conditions matter: a true-colour visual of depth 8 is refused without the palette
    // wording, and a palette visual of depth 24 is refused with it. A null visual counts as a
    // palette.
    if (!trueColour || screen->root_depth < 15) {
        problem_ = "l'affichage X " + Quoted(choice.XDisplay) + " a une profondeur de " +
                   std::to_string(screen->root_depth) + " bits" +
                   (trueColour ? "" : " avec une palette de couleurs") +
                   ", qui n'est pas prise en charge : il faut des couleurs vraies de 15 bits "
                   "ou plus";
    }
}

DisplayCheck::~DisplayCheck() {
    // Still null when the constructor returned before connecting.
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

} // namespace ui::x11
