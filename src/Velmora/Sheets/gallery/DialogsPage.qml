import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets

// The shared dialog pieces: buttons, the close controls, a placeholder screen
// and an alert as it appears over a window.
Item {
    id: page
    implicitWidth: 760
    implicitHeight: 520

    ColumnLayout {
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 18

        RowLayout {
            spacing: 10
            DialogButton { text: "Cancel" }
            DialogButton { text: "Save"; prominent: true }
            DialogButton { text: "Delete"; destructive: true }
            DialogButton { text: "Delete All"; destructive: true; prominent: true }
            DialogButton { text: "Disabled"; enabled: false }
        }
        RowLayout {
            spacing: 16
            CloseButton {}
            DismissSheetButton {}
            Text { text: "CloseButton · DismissSheetButton"; font: Theme.callout; color: Theme.textSecondary }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            radius: 12
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
            Dismissible {
                anchors.fill: parent
                SheetPlaceholder {
                    width: parent.width
                    height: 200
                    symbol: "icloud.slash"
                    title: "Not signed in"
                    message: "Stands in for a screen's content that cannot be shown yet."
                }
            }
        }
    }

    AlertDialog {
        title: "Delete this conversation?"
        message: "Its messages are removed from this computer."
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        shown: true
        closePolicy: Popup.NoAutoClose
    }
}
