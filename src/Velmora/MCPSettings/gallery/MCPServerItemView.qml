import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// One server of the library: the icon, its title and description, and the
// "Get" menu of the two ways to use it (neither does anything here).
RowLayout {
    id: root

    property string title
    property string description

    spacing: 10

    Item {
        Layout.preferredWidth: 30
        Layout.preferredHeight: 30
        Layout.alignment: Qt.AlignVCenter
        ModelIconView {
            anchors.centerIn: parent
            width: 24
            height: 24
            model: "claude"
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: Theme.headline
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
        Text {
            Layout.fillWidth: true
            text: root.description
            textFormat: Text.PlainText
            font: Theme.footnote
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignVCenter
        spacing: 3
        AbstractButton {
            id: getButton
            objectName: "getButton:" + root.title
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: getRow.implicitWidth + 24
            implicitHeight: getRow.implicitHeight + 10
            hoverEnabled: true
            Accessible.name: qsTr("Get")
            onClicked: menu.popup(getButton, 0, getButton.height + 4)
            background: Rectangle {
                radius: height / 2
                color: getButton.down ? Theme.fillTertiary : Theme.fillQuaternary
                border.width: 1
                border.color: Theme.controlBorderColor
            }
            contentItem: RowLayout {
                id: getRow
                spacing: 4
                SymbolImage {
                    name: "checkmark.icloud"
                    size: 12
                    color: Theme.textPrimary
                }
                Text {
                    text: qsTr("Get")
                    font: Theme.font(Theme.body.pixelSize, Font.DemiBold)
                    color: Theme.textPrimary
                }
            }
            KitMenu {
                id: menu
                KitMenuItem { text: qsTr("Cloud Service"); header: true }
                KitMenuItem {
                    text: qsTr("Call in the Cloud")
                    subtitle: qsTr("Use the Cloud service, nothing to set up")
                    symbol: "checkmark.icloud.fill"
                    symbolColor: Theme.success
                }
                KitMenuSeparator {}
                KitMenuItem { text: qsTr("On This Computer"); header: true }
                KitMenuItem {
                    text: qsTr("Import Configuration")
                    subtitle: qsTr("Set it up by hand, call it locally")
                    symbol: "iphone"
                }
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Cloud calls supported")
            font: Theme.caption
            color: Theme.textSecondary
        }
    }
}
