import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Onboarding

// Questions and answers: how to open Velmora with a link, and (for Chinese
// readers) where an API key comes from and what context messages are.
Item {
    id: root

    property HelpScreenModel model: HelpScreenModel {}
    signal done()
    // What the sheet showing this screen is called.
    readonly property string sheetTitle: qsTr("Help")

    Binding { target: root.model; property: "monospaceFamily"; value: Theme.monoFontFamily }
    Binding { target: root.model; property: "linkColor"; value: String(Theme.link) }

    implicitWidth: 560
    implicitHeight: 520

    TrackScreen { name: "HelpScreen" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.bottomMargin: 10
            text: qsTr("Help")
            font: Theme.headline
            color: Theme.textPrimary
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: column.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: column
                x: 20
                y: 20
                width: flick.width - 40
                spacing: 40

                Repeater {
                    model: root.model.items
                    delegate: ColumnLayout {
                        id: block
                        required property var modelData
                        required property int index
                        objectName: "helpItem" + index
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            objectName: "helpTitle"
                            Layout.fillWidth: true
                            Layout.bottomMargin: 5
                            text: block.modelData.title
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.headline.pixelSize
                            font.bold: true
                            color: Theme.textPrimary
                            wrapMode: Text.Wrap
                        }
                        TextEdit {
                            objectName: "helpContent"
                            Layout.fillWidth: true
                            text: block.modelData.html
                            textFormat: TextEdit.RichText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font: Theme.subheadline
                            color: Theme.textPrimary
                            selectionColor: Theme.selection
                            onLinkActivated: link => Qt.openUrlExternally(link)
                            HoverHandler { cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        DialogButton {
            objectName: "helpDone"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 12
            text: qsTr("Done")
            prominent: true
            onClicked: root.done()
        }
    }
}
