import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The layout of a form for starting a conversation: title, system prompt,
// a tracked history and a start button. A static arrangement: the fields
// keep nothing and the button does nothing.
ColumnLayout {
    spacing: 15
    implicitWidth: 420

    component RoundedField: TextField {
        Layout.fillWidth: true
        implicitHeight: 32
        readOnly: true
        font: Theme.body
        color: Theme.textPrimary
        placeholderTextColor: Theme.placeholderText
        background: Rectangle { radius: 10; color: "transparent"; border.width: 1; border.color: Theme.textSecondary }
    }

    Text { text: qsTr("Title"); font: Theme.title2; color: Theme.textPrimary }
    RoundedField { }
    Text { text: qsTr("System"); font: Theme.title2; color: Theme.textPrimary }
    RoundedField { placeholderText: qsTr("Conversation") }
    Text { text: qsTr("You can ask it to"); font: Theme.body; color: Theme.textPrimary }
    SwipeView {
        Layout.fillWidth: true
        implicitHeight: 24
        clip: true
        Repeater {
            model: 2
            Text { text: qsTr("Translate everything I say"); font: Theme.body; color: Theme.textSecondary }
        }
    }
    Text { text: qsTr("Tracked History"); font: Theme.title2; color: Theme.textPrimary }
    AbstractButton {
        Accessible.name: startLabel.text
        implicitWidth: startLabel.implicitWidth + 30
        implicitHeight: startLabel.implicitHeight + 20
        contentItem: Text { id: startLabel; text: qsTr("Start Conversation"); font: Theme.body; color: "#ffffff"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
        background: Rectangle { radius: 6; color: Theme.accentColor }
    }
}
