#pragma once

class ListWindow;

// What a list window tells the window that holds it: the list window is a
// view, and whatever its rows mean to the engine is decided there.
class ListHost {
public:
    // Whether a window may go now: not while the engine works inside its tree.
    virtual bool mayclose() const = 0;
    // The user moved the highlight to list row (1-based), or double-clicked it.
    virtual void rowselected(ListWindow& window, int row) = 0;
    virtual void rowchosen(ListWindow& window, int row) = 0;
    // What the window shows changed: its caption or its document.
    virtual void retitle() = 0;
    // The window is being destroyed.
    virtual void going(ListWindow& window) = 0;

protected:
    ~ListHost() = default;
};
