// What a window manager would do for the host tests, on a display that has none.
//   x_window_tool atoms        makes the atoms a window manager brings (WindowManagerAtoms.h), prints "ready"
//                              and holds them until it is ended (a display forgets them when its last client goes)
//   x_window_tool close <id>   asks a top-level window to close as a window manager does when its close button is
//                              clicked: a WM_DELETE_WINDOW message, sent only to a window that says it takes one
// And what a person would do: look at a window.
//   x_window_tool capture <id> <file.png> [<x>,<y>,<w>,<h> ...]
//                              writes a picture of the window as the screen shows it, and prints for each
//                              rectangle (in the window's pixels) the range of its colours over the rectangle:
//                              "<x>,<y>,<w>,<h> min <r>,<g>,<b> max <r>,<g>,<b>", or "<x>,<y>,<w>,<h> none" when
//                              no pixel of it lies in the window
// Exits 0 on success, 2 when the window takes no close request, 1 on any other failure.
#include "WindowManagerAtoms.h"
#include "WindowPicture.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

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

std::optional<Window> windowId (const char* id)
{
    char* end = nullptr;
    const auto window = (Window) std::strtoul (id, &end, 0);
    if (end == id || *end != '\0' || window == 0)
    {
        std::fprintf (stderr, "x_window_tool: no window id in \"%s\"\n", id);
        return std::nullopt;
    }
    return window;
}

int close (Display* display, const char* id)
{
    const auto found = windowId (id);
    if (! found)
        return 1;
    const Window window = *found;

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

// "<x>,<y>,<w>,<h>", each a whole number within a screen's reach.
std::optional<std::array<int, 4>> rectangle (const char* text)
{
    std::array<int, 4> values {};
    const char* at = text;
    for (size_t i = 0; i < values.size(); ++i)
    {
        char* end = nullptr;
        const long value = std::strtol (at, &end, 10);
        const char expected = i + 1 < values.size() ? ',' : '\0';
        if (end == at || *end != expected || value < -100000 || value > 100000)
            return std::nullopt;
        values[i] = (int) value;
        at = end + 1;
    }
    return values;
}

void printRange (const std::array<int, 4>& r, const WindowPicture::Range& colours)
{
    if (colours.pixels == 0)
    {
        std::printf ("%d,%d,%d,%d none\n", r[0], r[1], r[2], r[3]);
        return;
    }
    std::printf ("%d,%d,%d,%d min %d,%d,%d max %d,%d,%d\n", r[0], r[1], r[2], r[3], colours.min[0], colours.min[1], colours.min[2],
                 colours.max[0], colours.max[1], colours.max[2]);
}

int capture (Display* display, const char* id, const char* path, char** regions, int regionCount)
{
    const auto window = windowId (id);
    if (! window)
        return 1;

    std::vector<std::array<int, 4>> rectangles;
    for (int i = 0; i < regionCount; ++i)
    {
        const auto r = rectangle (regions[i]);
        if (! r)
        {
            std::fprintf (stderr, "x_window_tool: no rectangle <x>,<y>,<w>,<h> in \"%s\"\n", regions[i]);
            return 1;
        }
        rectangles.push_back (*r);
    }

    const auto picture = WindowPicture::capture (display, *window);
    if (picture.rgb.empty())
    {
        std::fprintf (stderr, "x_window_tool: window 0x%lx can't be read (not shown, or gone)\n", *window);
        return 1;
    }
    if (! picture.writePng (path))
    {
        std::fprintf (stderr, "x_window_tool: can't write %s\n", path);
        return 1;
    }

    for (const auto& r : rectangles)
        printRange (r, picture.range (r[0], r[1], r[2], r[3]));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const bool atoms = argc == 2 && std::strcmp (argv[1], "atoms") == 0;
    const bool closing = argc == 3 && std::strcmp (argv[1], "close") == 0;
    const bool capturing = argc >= 4 && std::strcmp (argv[1], "capture") == 0;
    if (! atoms && ! closing && ! capturing)
    {
        std::fprintf (stderr, "usage: x_window_tool atoms | x_window_tool close <window id>\n"
                              "       x_window_tool capture <window id> <file.png> [<x>,<y>,<w>,<h> ...]\n");
        return 1;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "x_window_tool: cannot open the display\n");
        return 1;
    }

    const int result = atoms       ? holdAtoms (display)
                       : capturing ? capture (display, argv[2], argv[3], argv + 4, argc - 4)
                                   : close (display, argv[2]);
    XCloseDisplay (display);
    return result;
}
