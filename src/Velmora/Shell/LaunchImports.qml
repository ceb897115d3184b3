import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Shapes
import QtQuick.Templates
import Qt.labs.qmlmodels

// The modules of Qt with plugins that a main window's files import, directly
// or through Qt's own files. The launch loads this first: the engine's
// loading thread stops at the first import of each such module until the
// main thread has set its plugin up, and the main thread answers only while
// the launch sets itself up, not while it builds the window. Met in the
// window's last files, a module held the loading thread for most of the
// window's build, and the build then waited for the screen's last files.
// A file of the first window that brings another such module is to add it
// here (the spinner of an attached image brings one, and is made on demand).
QtObject {}
