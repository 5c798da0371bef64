/*
 * Opens its own display connection and creates a plain black top-level window at the given bounds.
 * It sets the window's title and window manager hints, maps it, and syncs. The queries ask the
 * server about that window through the same connection and report false or the origin when there
 * is no display. windowManagerRuns opens and closes a separate connection of its own.
 */
#include "support/ForeignWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace test
{
namespace
{
Display* x (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

ForeignWindow::ForeignWindow (juce::Rectangle<int> bounds, const char* title)
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    auto* d = x (display);
    const auto screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), bounds.getX(), bounds.getY(), (unsigned int)bounds.getWidth(),
                                  (unsigned int)bounds.getHeight(), 0, BlackPixel (d, screen), BlackPixel (d, screen));
    XStoreName (d, window, title);

    // Placed where asked, and given the keyboard by a window manager when clicked.
    XSizeHints size{};
    // Both the user and program flags mark the position and size as requested, so a window manager
    // places the window there.
    size.flags = USPosition | PPosition | USSize | PSize;
    size.x = bounds.getX();
    size.y = bounds.getY();
    size.width = bounds.getWidth();
    size.height = bounds.getHeight();
    XSetWMNormalHints (d, window, &size);
    XWMHints hints{};
    // InputHint with input True tells a window manager that the window takes keyboard focus.
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints (d, window, &hints);

    XMapWindow (d, window);
    XSync (d, False);
}

ForeignWindow::~ForeignWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow (x (display), window);
    XCloseDisplay (x (display));
}

bool ForeignWindow::isViewable() const
{
    XWindowAttributes attributes{};
    // IsViewable needs the window and every ancestor mapped, so a window inside a frame counts
    // only once its frame is mapped too.
    return display != nullptr && XGetWindowAttributes (x (display), window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool ForeignWindow::hasFocus() const
{
    Window focused = 0;
    int revert = 0;
    if (display != nullptr)
        XGetInputFocus (x (display), &focused, &revert);
    return display != nullptr && focused == window;
}

juce::Point<int> ForeignWindow::screenPosition() const
{
    int x = 0, y = 0;
    Window child = 0;
    if (display != nullptr)
        XTranslateCoordinates (test::x (display), window, DefaultRootWindow (test::x (display)), 0, 0, &x, &y, &child);
    return {x, y};
}

bool ForeignWindow::windowManagerRuns()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    // A window manager owns the selection named after the screen it manages.
    const auto selection = "WM_S" + std::to_string (DefaultScreen (d));
    // An owner of 0 means no client holds the selection.
    const bool runs = XGetSelectionOwner (d, XInternAtom (d, selection.c_str(), False)) != 0;
    XCloseDisplay (d);
    return runs;
}
} // namespace test
