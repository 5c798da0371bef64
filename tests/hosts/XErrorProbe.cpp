// Loaded into a GTK host (LD_PRELOAD) to report the X errors it would let pass. GDK handles the errors of its own
// connections (one it does not expect ends the program with a message), but silently drops those of any other
// connection in the process, such as a plug-in UI's own. The probe takes the place of the handler the program
// installs, prints every error of a connection that GDK did not open to standard error, and hands each error on.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace
{
using Handler = int (*) (Display*, XErrorEvent*);

std::mutex lock;
std::vector<Display*> toolkitDisplays;
Handler chained = nullptr; // what the program installed

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

bool openedByToolkit (const void* caller)
{
    Dl_info info;
    return dladdr (caller, &info) != 0 && info.dli_fname != nullptr && std::strstr (info.dli_fname, "libgdk") != nullptr;
}

int report (Display* display, XErrorEvent* event)
{
    Handler handOn = nullptr;
    bool toolkits = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        handOn = chained;
        toolkits = std::find (toolkitDisplays.begin(), toolkitDisplays.end(), display) != toolkitDisplays.end();
    }

    if (! toolkits)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, sizeof (text) - 1);
        std::fprintf (stderr, "x_error_probe: X error %s (request %d.%d, resource 0x%lx)\n", text,
                      event->request_code, event->minor_code, event->resourceid);
        std::fflush (stderr);
    }
    return handOn != nullptr ? handOn (display, event) : 0;
}
} // namespace

extern "C"
{
__attribute__ ((visibility ("default"))) Display* XOpenDisplay (const char* name)
{
    static const auto real = next<Display* (*) (const char*)> ("XOpenDisplay");
    auto* display = real != nullptr ? real (name) : nullptr;
    if (display != nullptr && openedByToolkit (__builtin_return_address (0)))
    {
        const std::lock_guard<std::mutex> guard (lock);
        toolkitDisplays.push_back (display);
    }
    return display;
}

__attribute__ ((visibility ("default"))) int XCloseDisplay (Display* display)
{
    static const auto real = next<int (*) (Display*)> ("XCloseDisplay");
    {
        const std::lock_guard<std::mutex> guard (lock);
        toolkitDisplays.erase (std::remove (toolkitDisplays.begin(), toolkitDisplays.end(), display), toolkitDisplays.end());
    }
    return real != nullptr ? real (display) : 0;
}

__attribute__ ((visibility ("default"))) XErrorHandler XSetErrorHandler (XErrorHandler handler)
{
    static const auto real = next<XErrorHandler (*) (XErrorHandler)> ("XSetErrorHandler");
    if (real == nullptr)
        return nullptr;
    const std::lock_guard<std::mutex> guard (lock);
    auto previous = real (report);
    if (previous == report)
        previous = chained;
    chained = handler;
    return previous;
}
}
