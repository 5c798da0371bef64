// What a window manager would do for the host tests, on a display that has none.
//   x_window_tool atoms        makes the atoms a window manager brings (WindowManagerAtoms.h), prints "ready"
//                              and holds them until it is ended (a display forgets them when its last client goes)
//   x_window_tool close <id>   asks a top-level window to close as a window manager does when its close button is
//                              clicked: a WM_DELETE_WINDOW message, sent only to a window that says it takes one
// Exits 0 on success, 2 when the window takes no close request, 1 on any other failure.
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
int holdAtoms (Display* display)
{
    for (const char* name : windowManagerAtoms)
        XInternAtom (display, name, False);
    XSync (display, False);
    std::printf ("ready\n");
    std::fflush (stdout);
    for (;;)
        pause();
}

int close (Display* display, const char* id)
{
    char* end = nullptr;
    const auto window = (Window) std::strtoul (id, &end, 0);
    if (end == id || *end != '\0' || window == 0)
    {
        std::fprintf (stderr, "x_window_tool: no window id in \"%s\"\n", id);
        return 1;
    }

    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool takesIt = false;
    if (XGetWMProtocols (display, window, &protocols, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
            takesIt = takesIt || protocols[i] == deleteWindow;
        XFree (protocols);
    }

    if (! takesIt)
    {
        std::fprintf (stderr, "x_window_tool: window 0x%lx takes no WM_DELETE_WINDOW\n", window);
        return 2;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    XSync (display, False);
    return sent ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const bool atoms = argc == 2 && std::strcmp (argv[1], "atoms") == 0;
    const bool closing = argc == 3 && std::strcmp (argv[1], "close") == 0;
    if (! atoms && ! closing)
    {
        std::fprintf (stderr, "usage: x_window_tool atoms | x_window_tool close <window id>\n");
        return 1;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "x_window_tool: cannot open the display\n");
        return 1;
    }

    const int result = atoms ? holdAtoms (display) : close (display, argv[2]);
    XCloseDisplay (display);
    return result;
}
