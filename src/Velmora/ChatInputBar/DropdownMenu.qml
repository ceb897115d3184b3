import QtQuick
import Velmora.Theme

// A main part and a menu part side by side with no gap, over one capsule.
// The pair takes 16 points less room in its row than its content: the capsule
// fills exactly that room and the content reaches 8 points past it each side.
Item {
    id: root

    property color capsuleColor: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.12)
    default property alias parts: row.data

    implicitWidth: Math.max(0, row.implicitWidth - 16)
    implicitHeight: row.implicitHeight

    Rectangle {
        objectName: "dropdownCapsule"
        anchors.fill: parent
        radius: height / 2
        color: root.capsuleColor
    }
    Row {
        id: row
        x: -8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
    }
}
