#pragma once

// The atoms a window manager brings along to a display. A test display has no window manager, and toolkits use
// some of these unchecked: JUCE names WM_PROTOCOLS and WM_STATE only when they exist, so on a bare display its
// windows take no close request and it reads and sets properties with a missing atom (BadAtom errors).
// Making them leaves the tests only what a desktop would also see. They last while a connection stays open.
inline constexpr const char* windowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
    "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE",
};
