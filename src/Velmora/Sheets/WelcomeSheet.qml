import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// The first-start sheet while nothing is configured: what to do first.
Item {
    id: root

    signal settingsRequested(string tab)

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 56

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 12

        SheetPlaceholder {
            Layout.fillWidth: true
            symbol: "sparkles"
            title: qsTr("Welcome to Velmora")
            message: qsTr("Add a model provider with your own API key, any OpenAI-compatible endpoint or a local model, and start chatting.")
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            DialogButton {
                objectName: "welcomeLater"
                text: qsTr("Later")
                onClicked: GlobalSheet.dismiss()
            }
            DialogButton {
                objectName: "welcomeAddProvider"
                text: qsTr("Add a Provider")
                prominent: true
                // Asked for before the sheet is dismissed: dismissing it
                // unloads this sheet, and its signal with it.
                onClicked: {
                    root.settingsRequested("providers")
                    GlobalSheet.dismiss()
                }
            }
        }
    }
}
