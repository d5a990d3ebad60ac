#pragma once
// Runs an action when the scope is left, normally or by an error (a modal loop's and a
// notice's ends in Forms.cpp and Application.cpp).

#include <utility>

namespace ui {

template <class Action> class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

} // namespace ui
