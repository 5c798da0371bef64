/*
 * Opens a second Xlib connection to walk a window's tree from outside, and gathers every X error
 * in the process as text. recordError can run for any connection, so errors and probeDisplays are
 * shared under errorLock with each probe's constructor and destructor. Errors on a probe's own
 * connection are dropped, because its queries can race a window that is being destroyed. Errors
 * are gathered only after recordErrors has put in the handler, and recordedErrors returns a copy
 * of all of them so far.
 */
#include "XDisplayProbe.h"
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace
{
std::mutex errorLock;
std::vector<std::string> errors;
std::vector<Display*> probeDisplays; // the probes' own queries may race a window's end; theirs are not counted

int recordError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text) - 1);
    char where[96] = {};
    std::snprintf (where, sizeof (where), " (request %d.%d, resource 0x%lx)", event->request_code, event->minor_code,
                   event->resourceid);

    const std::lock_guard<std::mutex> lock (errorLock);
    // Only errors from connections other than a probe's are kept, such as the toolkit's or the
    // plug-in's.
    if (std::find (probeDisplays.begin(), probeDisplays.end(), display) == probeDisplays.end())
        errors.push_back (std::string (text) + where);
    return 0;
}

void collect (Display* display, ::Window window, int depth, std::vector<XDisplayProbe::Window>& out)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return;
    // Each window is added before its children, which gives parents-first order. A window whose
    // attributes can't be read, because it is already gone, is skipped along with its subtree.
    out.push_back ({ window, depth, attributes.width, attributes.height, attributes.map_state == IsViewable });

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    // Each level of recursion adds one to depth, so describe can indent by nesting.
    for (unsigned int i = 0; i < count; ++i)
        collect (display, children[i], depth + 1, out);
    if (children != nullptr)
        XFree (children);
}
} // namespace

XDisplayProbe::XDisplayProbe() : display (XOpenDisplay (nullptr))
{
    if (display != nullptr)
    {
        const std::lock_guard<std::mutex> lock (errorLock);
        probeDisplays.push_back (display);
    }
}

XDisplayProbe::~XDisplayProbe()
{
    if (display == nullptr)
        return;
    XCloseDisplay (display);
    const std::lock_guard<std::mutex> lock (errorLock);
    // The display is in the list, because the constructor added it whenever the connection opened.
    probeDisplays.erase (std::find (probeDisplays.begin(), probeDisplays.end(), display));
}

std::vector<XDisplayProbe::Window> XDisplayProbe::tree (unsigned long window) const
{
    std::vector<Window> out;
    if (display != nullptr)
    {
        XSync (display, False);
        collect (display, window, 0, out);
    }
    return out;
}

void XDisplayProbe::internWindowManagerAtoms() const
{
    if (display == nullptr)
        return;

    for (const char* name : windowManagerAtoms)
        XInternAtom (display, name, False);
    // XInternAtom with False creates each missing atom; the sync makes sure they exist on the
    // server before this returns.
    XSync (display, False);
}

void XDisplayProbe::recordErrors()
{
    // The previous handler is not kept, so recordError stays in place for the rest of the process.
    XSetErrorHandler (recordError);
}

std::vector<std::string> XDisplayProbe::recordedErrors()
{
    const std::lock_guard<std::mutex> lock (errorLock);
    return errors;
}

std::string describe (const std::vector<XDisplayProbe::Window>& windows)
{
    std::string text;
    for (const auto& w : windows)
    {
        char line[96];
        // Two spaces of indent for each level of depth. For example, depth 2 gives "    0x1a00003
        // 300x200 (not viewable)".
        std::snprintf (line, sizeof (line), "%*s0x%lx %dx%d%s\n", 2 * w.depth, "", w.id, w.width, w.height,
                       w.viewable ? "" : " (not viewable)");
        text += line;
    }
    return text;
}
