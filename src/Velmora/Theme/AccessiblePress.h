#pragma once

// Makes the Press action of assistive technologies (AT-SPI's "Press", which a
// screen reader or a switch device sends, and "Toggle" on a check box or a
// switch) click every button of Qt Quick Controls: a button that is enabled
// and shown toggles when it is checkable (toggled()) and emits clicked(), as
// a click of the pointer does; one that is not does nothing. Qt 6.4's
// controls list the action and report it done, but do nothing unless the QML
// gives the button an Accessible.onPressAction handler of its own (a
// checkable one flips its state without a signal); no button of ours gives
// one, and none must (it would click twice). Clickable items that are no buttons
// declare their role, name and press handler in QML.
//
// Installed once per process, before the accessibility bridge asks for any
// object (setUpQmlEngine() does it).

namespace velmora {

void installAccessiblePress();

} // namespace velmora
