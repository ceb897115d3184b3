import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.Mockups

// The toolbar avatar in a screen's content and as the label of a toolbar
// menu with no entries, shown bare (no indicator, no button chrome).
Rectangle {
    implicitWidth: 400
    implicitHeight: 180
    color: Theme.windowBackground

    MockToolbar {
        id: toolbar
        width: parent.width
        navigation: AbstractButton {
            objectName: "avatarMenuButton"
            implicitWidth: 30
            implicitHeight: 30
            contentItem: GlassEffectContentShapeMockup {}
            background: null
            onClicked: emptyMenu.popup(this, 0, height + 4)
            KitMenu { id: emptyMenu }
        }
        principal: Text { text: "Avatar"; font: Theme.headline; color: Theme.textPrimary }
    }
    GlassEffectContentShapeMockup {
        objectName: "contentAvatar"
        anchors.top: toolbar.bottom
        anchors.topMargin: 50
        x: 50
    }
}
