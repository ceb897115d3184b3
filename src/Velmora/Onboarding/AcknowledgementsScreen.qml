import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Onboarding

// The open-source libraries Velmora is built with, each with its version, its
// licence and the licence's text, read again each time the list comes into
// view; OK closes the sheet.
Item {
    id: root

    property AcknowledgementsModel model: AcknowledgementsModel {}
    signal done()
    // What the sheet showing this screen is called.
    readonly property string sheetTitle: qsTr("Acknowledgements")

    implicitWidth: 640
    implicitHeight: 800

    TrackScreen {
        name: "AcknowledgementsScreen"
        onInViewChanged: if (inView) root.model.loadPackages()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "acknowledgementsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.model
            reuseItems: true
            cacheBuffer: 800
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            header: ColumnLayout {
                width: list.width
                spacing: 6
                Text {
                    Layout.topMargin: 20
                    Layout.leftMargin: 20
                    text: qsTr("Acknowledgements")
                    font: Theme.title2
                    color: Theme.textPrimary
                }
                Text {
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.fillWidth: true
                    text: qsTr("This application makes use of the following third party libraries:")
                    font: Theme.caption
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 6
                    Layout.bottomMargin: 10
                    Layout.preferredHeight: 1
                    color: Theme.separator
                }
                Text {
                    objectName: "acknowledgementsError"
                    visible: root.model.errorMessage.length > 0
                    Layout.leftMargin: 20
                    Layout.bottomMargin: 10
                    text: root.model.errorMessage
                    textFormat: Text.PlainText
                    font: Theme.callout
                    color: Theme.destructive
                }
            }
            footer: Item { width: list.width; height: 16 }

            delegate: Item {
                id: row
                required property string kind
                required property string text
                required property string version
                required property string licence
                readonly property bool isName: kind === "name"
                width: list.width
                height: isName ? heading.implicitHeight : label.implicitHeight
                // A library: its name and version, and under them its licence.
                Column {
                    id: heading
                    visible: row.isName
                    x: 20
                    width: parent.width - 40
                    topPadding: 14
                    bottomPadding: 8
                    spacing: 2
                    Flow {
                        width: parent.width
                        spacing: 8
                        Text {
                            width: Math.min(implicitWidth, parent.width)
                            text: row.isName ? row.text : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.footnote.pixelSize
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        Text {
                            visible: text.length > 0
                            text: row.version
                            textFormat: Text.PlainText
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.footnote.pixelSize
                            color: Theme.textSecondary
                        }
                    }
                    Text {
                        width: parent.width
                        text: row.licence
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.caption.pixelSize
                        font.weight: Font.Medium
                        color: Theme.accentColor
                    }
                }
                Text {
                    id: label
                    visible: !row.isName
                    x: 20
                    width: parent.width - 40
                    bottomPadding: 8
                    text: row.isName ? "" : row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.monoFontFamily
                    font.pixelSize: Theme.caption2.pixelSize
                    color: Theme.textSecondary
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }
        DialogButton {
            objectName: "acknowledgementsOK"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 12
            text: qsTr("OK")
            prominent: true
            onClicked: root.done()
        }
    }
}
