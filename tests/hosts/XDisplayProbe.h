#pragma once

#include <string>
#include <vector>

struct _XDisplay;

// Looks at the display through a connection of its own, as an outside tool would, and records the X errors
// of every connection in the process (a plug-in's toolkit has its own).
class XDisplayProbe
{
public:
    XDisplayProbe();
    ~XDisplayProbe();

    bool isOpen() const { return display != nullptr; }

    struct Window
    {
        unsigned long id;
        int depth; // 0 for the window asked about, 1 for its children...
        int width, height;
        bool viewable;
    };

    // The window and every window inside it, parents before their children. A window that goes away while
    // it is looked at is left out (and its error is not recorded).
    std::vector<Window> tree (unsigned long window) const;

    // Makes the atoms a window manager brings along (see WindowManagerAtoms.h); they last while a connection
    // to the display stays open.
    void internWindowManagerAtoms() const;

    // Replaces the process's X error handler (Xlib's own ends the process) with one that records each error.
    static void recordErrors();
    static std::vector<std::string> recordedErrors();

private:
    _XDisplay* display = nullptr;
};

std::string describe (const std::vector<XDisplayProbe::Window>& windows);
