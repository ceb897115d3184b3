import QtQuick
import Velmora.Components as Kit
import Velmora.ChatInputBar

// The same choice as the Think toggle as a pull-down menu (Think or Fast,
// each with a subtitle); it remembers nothing. Shown only for a model that
// reasons.
BottomBarButton {
    id: root

    required property ThinkingEffortToggleModel model

    objectName: "thinkingMenu"
    visible: model.available
    symbol: model.fast ? "hare" : "brain"
    text: model.fast ? qsTr("Fast") : qsTr("Think")
    dimsWhenPressed: false
    onClicked: menu.popup(root, 0, root.height + 4)

    Kit.KitMenu {
        id: menu
        Kit.KitMenuItem {
            text: qsTr("Think")
            subtitle: qsTr("Thinks hard")
            symbol: "brain"
            onTriggered: root.model.choose(true)
        }
        Kit.KitMenuItem {
            text: qsTr("Fast")
            subtitle: qsTr("Quick response")
            symbol: "hare"
            onTriggered: root.model.choose(false)
        }
    }
}
