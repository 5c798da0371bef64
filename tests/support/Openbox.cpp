#include "support/Openbox.h"

#include "support/MessageLoop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace test
{
namespace
{
Display* x (void* display)
{
    return static_cast<Display*> (display);
}

Window windowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : None;
}

// The child of the root holding the window: the window manager's frame, or the window itself without one.
Window topLevelOf (Display* d, Window w)
{
    for (;;)
    {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (w == None || ! XQueryTree (d, w, &root, &parent, &children, &count))
            return None;
        if (children != nullptr)
            XFree (children);
        if (parent == root)
            return w;
        w = parent;
    }
}

// Position from the bottom among the root's children, or -1.
int stackingIndex (Display* d, Window topLevel)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count))
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == topLevel)
                index = (int) i;
    if (children != nullptr)
        XFree (children);
    return index;
}

Window checkWindow (Display* d, Window w)
{
    const auto atom = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty (d, w, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data != nullptr)
    {
        if (type == XA_WINDOW && format == 32 && count == 1)
            found = *reinterpret_cast<Window*> (data);
        XFree (data);
    }
    return found;
}

int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

Openbox::Openbox() : display (XOpenDisplay (nullptr))
{
    if (display == nullptr || managesDisplay())
        return;

    char program[] = "openbox", option[] = "--sm-disable";
    char* arguments[] = { program, option, nullptr };
    if (posix_spawnp (&pid, program, nullptr, nullptr, arguments, environ) != 0)
    {
        pid = 0;
        return;
    }

    if (! waitFor ([this] { return managesDisplay(); }, 10000))
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }
}

Openbox::~Openbox()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        // The windows it framed go back to the root; let the toolkit hear of it before the next test.
        runFor (200);
    }
    if (display != nullptr)
        XCloseDisplay (x (display));
}

// A window manager names a window of its own on the root, which names itself the same way.
bool Openbox::managesDisplay() const
{
    auto* d = x (display);
    const auto old = XSetErrorHandler (ignoreErrors);
    const auto w = checkWindow (d, DefaultRootWindow (d));
    const bool managed = w != None && checkWindow (d, w) == w;
    XSync (d, False);
    XSetErrorHandler (old);
    return managed;
}

bool Openbox::isAbove (const juce::Component& upper, const juce::Component& lower) const
{
    auto* d = x (display);
    const auto top = topLevelOf (d, windowOf (upper)), bottom = topLevelOf (d, windowOf (lower));
    return top != None && bottom != None && top != bottom && stackingIndex (d, top) > stackingIndex (d, bottom);
}

void Openbox::focus (const juce::Component& component) const
{
    auto* d = x (display);
    XSetInputFocus (d, windowOf (component), RevertToParent, CurrentTime);
    // Handled by the server before anything sent after it through another connection.
    XSync (d, False);
}

bool Openbox::hasFocus (const juce::Component& component) const
{
    Window focused = None;
    int revert = 0;
    XGetInputFocus (x (display), &focused, &revert);
    return focused != None && focused == windowOf (component);
}
} // namespace test
