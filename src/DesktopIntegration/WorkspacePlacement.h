#pragma once

// Keeps a top-level window on every workspace of an X11 desktop: before the
// window is first mapped its _NET_WM_DESKTOP is "all" and its _NET_WM_STATE
// holds _NET_WM_STATE_STICKY; once shown, the window manager is asked for
// both. Nothing happens without an X11 session.
//
//     WorkspacePlacement::showOnAllWorkspaces(*window);   // before window->show()
//     window->show();

class QWindow;

namespace velmora::WorkspacePlacement {

void showOnAllWorkspaces(QWindow &window);
// Whether the window's properties say so (tests).
bool isOnAllWorkspaces(const QWindow &window);

} // namespace velmora::WorkspacePlacement
