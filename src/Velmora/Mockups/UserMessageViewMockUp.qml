import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A user's message at the trailing edge: "Hello" on its capsule, and under
// it the delete and resend symbols. The row takes the whole width and hugs
// its trailing edge (a layout alone is no wider than its content).
Item {
    Layout.fillWidth: true
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.right: parent.right
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignRight
            implicitWidth: hello.implicitWidth + 20
            implicitHeight: hello.implicitHeight + 8
            radius: height / 2
            color: Theme.askMessage
            Text { id: hello; anchors.centerIn: parent; text: "Hello"; font: Theme.body; color: Theme.textPrimary }
        }
        Row {
            Layout.alignment: Qt.AlignRight
            Repeater {
                model: ["trash", "arrow.clockwise"]
                Item {
                    required property string modelData
                    width: 34
                    height: 30
                    SymbolImage { anchors.centerIn: parent; name: parent.modelData; size: Theme.footnote.pixelSize + 2; color: Theme.textSecondary }
                }
            }
        }
    }
}
