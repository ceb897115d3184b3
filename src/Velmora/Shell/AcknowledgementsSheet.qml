import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// The open-source components Velmora is built with and their licences.
Popup {
    id: root

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    width: Math.min(600, parent ? parent.width - 48 : 600)
    height: Math.min(520, parent ? parent.height - 48 : 520)
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    background: Rectangle {
        radius: 14
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: Item {
        Loader {
            anchors.fill: parent
            active: ScreenDirectory.has("AcknowledgementsScreen")
            source: active ? ScreenDirectory.url("AcknowledgementsScreen") : ""
        }
        ColumnLayout {
            visible: !ScreenDirectory.has("AcknowledgementsScreen")
            anchors.fill: parent
            anchors.margins: 24
            spacing: 14
            Label {
                text: qsTr("Acknowledgements")
                font: Theme.title2
                color: Theme.textPrimary
            }
            Repeater {
                model: [
                    ["Qt 6", "LGPL-3.0"], ["libcurl", "curl licence"], ["QCoro", "MIT"],
                    ["nlohmann/json", "MIT"], ["cmark-gfm", "BSD-2-Clause"], ["QtKeychain", "BSD-3-Clause"],
                    ["Phosphor Icons", "MIT"], ["Noto fonts", "SIL Open Font License 1.1"]
                ]
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Text { Layout.fillWidth: true; text: modelData[0]; font: Theme.body; color: Theme.textPrimary }
                    Text { text: modelData[1]; font: Theme.callout; color: Theme.textSecondary }
                }
            }
            Item { Layout.fillHeight: true }
        }
        CloseButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 12
            onClicked: root.close()
        }
    }
}
