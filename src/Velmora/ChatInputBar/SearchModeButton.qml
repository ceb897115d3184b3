import QtQuick
import Velmora.ChatInputBar

// The "Search" toggle: shown only while the model can search the web (by
// itself or through its provider's tool); filled while search is on.
BottomBarButton {
    id: root

    required property SearchModeButtonModel model

    objectName: "searchToggle"
    visible: model.available
    symbol: "globe"
    text: qsTr("Search")
    filled: model.active
    onClicked: model.toggle()
}
