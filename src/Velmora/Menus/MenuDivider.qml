import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A thin line between groups of menu rows.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.separator
}
