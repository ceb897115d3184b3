#pragma once

// What the keyboard does in every window of the process, beyond what Qt Quick
// does by itself:
//
// - Return and Enter press the focused button as Space does (the buttons of
//   Qt Quick Controls take Space only), before any item around the button
//   sees the key: Return on a dialog's Cancel button cancels.
// - Space, Return and Enter on a focused item that is no control but says by
//   its role that it can be pressed (a sidebar row, a toolbar symbol) run its
//   Press action, as a screen reader's Press does, when the item leaves the
//   key alone. Such an item only needs activeFocusOnTab.
// - The item with the keyboard focus shows a ring (FocusRing.qml, over
//   everything else in its window) while the keyboard drives the window: from
//   a key press until the next press of a pointer. An item may say where its
//   ring goes instead (property Item focusRingItem), the ring's corner radius
//   (property real focusRingRadius), or that it shows its focus itself
//   (property bool ownsFocusIndicator: a field whose outline turns to the
//   accent colour). A window the keyboard opened shows it at once.
// - A list that is one stop of the Tab order (a ListView with
//   activeFocusOnTab) lets Tab into the controls of the row the keyboard is
//   on only: the arrow keys go from row to row, Tab goes through that row's
//   controls and on out of the list. Tab comes into the list on that row,
//   or on the row in sight nearest to it when it lies out of sight.
// - Tab and Shift+Tab in a multi-line editor move on to the next or previous
//   control instead of typing a tab (an editor with property bool acceptsTab
//   keeps them).
// - An item that takes the keyboard focus inside a scrolling view is scrolled
//   into sight when the keyboard moved the focus there.
//
// Installed once per process (setUpQmlEngine() does it).

class QQuickItem;
class QRectF;

namespace velmora {

void installKeyboardFocus();

// Whether the keyboard's focus on item is shown by a ring: the item is a
// control or any item in the Tab order, not a container that holds the
// focus for its children (a focus scope, a popup, the window's content).
bool showsFocusRing(const QQuickItem *item);

// The part of the window where item's ring shows (in window coordinates),
// and its corner radius: around the item (or its focusRingItem) with a gap,
// kept inside the views that clip it; empty when nothing of it is in sight.
QRectF focusRingRect(const QQuickItem *item, double *radius = nullptr);

} // namespace velmora
