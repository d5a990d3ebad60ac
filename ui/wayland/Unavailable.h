#pragma once
// The compositor cannot be used for the backend: there is none, or it lacks what a layer
// surface needs. what() is one line in French saying what is missing.

#include <stdexcept>

namespace ui::wayland {

class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ui::wayland
