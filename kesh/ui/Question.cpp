#include "kesh/ui/Question.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace kesh::ui
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
bool hasWindowState (Display* display, Window window)
{
    const auto wmState = XInternAtom (display, "WM_STATE", True);
    if (wmState == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data)
                           == Success
                       && type != None;
    if (data != nullptr)
        XFree (data);
    return found;
}

// The application's top-level window that holds this one, as the window manager knows it: the first window up the
// tree that it manages (a host's window, when we are embedded in it), or the last one below the root without one.
Window topLevelHolding (Display* display, Window window)
{
    for (;;)
    {
        if (hasWindowState (display, window))
            return window;

        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (! XQueryTree (display, window, &root, &parent, &children, &count))
            return None;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

Window windowOf (juce::ComponentPeer& peer)
{
    return static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
}

// Marks the dialog as transient for the owner's top-level window, before the dialog is mapped: the window manager
// then keeps it above that window and raises it with it. The toolkit sets no such hint of its own.
void makeTransientFor (juce::ComponentPeer& dialog, juce::ComponentPeer& owner)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    if (const auto top = topLevelHolding (display, windowOf (owner)); top != None)
        XSetTransientForHint (display, windowOf (dialog), top);

    // Reaches the server before the toolkit's own connection maps the dialog.
    XSync (display, False);
    XCloseDisplay (display);
}
#else
void makeTransientFor (juce::ComponentPeer&, juce::ComponentPeer&) {}
#endif
} // namespace

Question::Question (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon, juce::Component& ownerToUse)
    : juce::AlertWindow (title, message, icon, &ownerToUse), owner (&ownerToUse)
{
}

Question::~Question()
{
    stopTimer();
    removeKeyListener (&gate);
    for (auto* child : getChildren())
        child->removeKeyListener (&gate);
}

void Question::ask (std::function<void (int)> answered)
{
    // Asked before the buttons' own key handling and their shortcuts (the last listener added is asked first).
    for (auto* child : getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->addKeyListener (&gate);
    addKeyListener (&gate);

    keepAboveOwner();
    enterModalState (true, juce::ModalCallbackFunction::create (std::move (answered)));
    startTimer (40);
}

bool Question::takesKeys() const
{
    return focusedSince != 0 && juce::Time::getMillisecondCounter() - focusedSince >= settleMs && isFocusedWindow();
}

void Question::timerCallback()
{
    if (! isFocusedWindow())
        focusedSince = 0;
    else if (focusedSince == 0)
        focusedSince = std::max (juce::Time::getMillisecondCounter(), (juce::uint32) 1);
}

bool Question::isFocusedWindow() const
{
    auto* peer = getPeer();
    return isShowing() && hasKeyboardFocus (true) && peer != nullptr && peer->isFocused();
}

void Question::keepAboveOwner()
{
    if (owner == nullptr || ! isOnDesktop())
        return;

    if (auto* dialogPeer = getPeer(); dialogPeer != nullptr)
        if (auto* ownerPeer = owner->getPeer(); ownerPeer != nullptr)
            makeTransientFor (*dialogPeer, *ownerPeer);
}
} // namespace kesh::ui
