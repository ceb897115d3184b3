import QtQuick
import Velmora.ChatInputBar

// The "Think" toggle: shown only for a model that reasons; filled while the
// conversation's effort is thinking, outlined otherwise.
BottomBarButton {
    id: root

    required property ThinkingEffortToggleModel model

    objectName: "thinkingToggle"
    visible: model.available
    symbol: "lightbulb.led"
    text: qsTr("Think")
    filled: model.active
    tooltip: model.tooltip
    onClicked: model.toggle()
}
