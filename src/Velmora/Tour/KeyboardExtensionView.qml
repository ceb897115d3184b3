import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velmora.Theme
import Velmora.Tour

// Page 3 of the tour: another application's text field over a mock Velmora
// keyboard. A sentence types itself into the field a word every 0.6 seconds
// while the spinner beside "Translate" turns, stands complete for four
// seconds, clears, and starts again. The typing runs only while the page is
// in view, on one timer (and the one that clears the field). Nothing on the
// page takes input: the keys and presets are pictures.
ColumnLayout {
    id: root

    property alias demo: demo
    readonly property bool inView: visible && Window.window !== null
                                   && Window.window.visibility !== Window.Hidden
                                   && Window.window.visibility !== Window.Minimized
    readonly property color controlBackground: Theme.controlBackground

    spacing: 8

    KeyboardDemoModel { id: demo }

    Timer {
        id: typing
        objectName: "typingTimer"
        interval: 600
        repeat: true
        running: root.inView
        onTriggered: if (demo.tick()) clearing.restart()
    }
    Timer {
        id: clearing
        objectName: "clearingTimer"
        interval: 4000
        onTriggered: demo.reset()
    }
    // Out of view the pending clear waits; back in view it comes four seconds later.
    onInViewChanged: {
        if (!inView)
            clearing.stop()
        else if (demo.waitingForReset)
            clearing.restart()
    }

    component Preset: Rectangle {
        id: preset
        property alias text: label.text
        // The text starts after the spinner's slot, as in the first row.
        property bool indent: true
        property bool loading: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: label.implicitHeight + 20
        radius: 4
        color: root.controlBackground
        Item {
            id: slot
            width: preset.indent ? 30 : 0
            height: parent.height
            StepSpinner {
                anchors.centerIn: parent
                visible: preset.loading
                running: visible
            }
        }
        Text {
            textFormat: Text.PlainText
            id: label
            x: slot.width
            width: preset.width - slot.width
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 10
            rightPadding: 10
            font: Theme.body
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
    }

    component KeySymbol: SymbolImage {
        size: 30
        color: Theme.textSecondary
    }

    TourPageTitle {
        title: qsTr("Keyboard Extension")
        subtitle: qsTr("Enter a command, switch to the Velmora keyboard, click on the preset, and it will automatically generate text")
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.maximumHeight: 400
        spacing: 0

        // The other application's input row.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: hostRow.implicitHeight + 10
            color: root.controlBackground
            RowLayout {
                id: hostRow
                anchors.fill: parent
                anchors.topMargin: 5
                anchors.bottomMargin: 5
                spacing: 8
                KeySymbol { name: "wave.3.right.circle"; Layout.leftMargin: 15 }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 2 * Math.ceil(fieldMetrics.lineSpacing) + 20
                    radius: 4
                    color: Theme.dark ? Qt.lighter(root.controlBackground, 1.3) : Theme.secondaryBackground
                    FontMetrics { id: fieldMetrics; font: Theme.body }
                    Text {
                        objectName: "typedText"
                        anchors.fill: parent
                        anchors.margins: 10
                        text: demo.displayedText
                        textFormat: Text.PlainText
                        font: Theme.body
                        color: Theme.textPrimary
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                KeySymbol { name: "face.smiling" }
                KeySymbol { name: "plus.circle"; Layout.rightMargin: 10 }
            }
        }

        // The keyboard.
        MaterialSurface {
            material: "thin"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: keyboard.implicitHeight
            color: Theme.dark ? Qt.alpha("#3a3b42", 0.9) : Qt.alpha("#d4d6dd", 0.75)
            ColumnLayout {
                id: keyboard
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    spacing: 8
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 40
                        radius: 4
                        color: root.controlBackground
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: 10
                            text: qsTr("Please order me a pizza and a coffee")
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: Theme.textPrimary
                        }
                    }
                    Rectangle {
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 4
                        color: root.controlBackground
                        SymbolImage { anchors.centerIn: parent; name: "delete.left"; size: 18; color: Theme.textPrimary }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 15
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 8
                    Preset { objectName: "translatePreset"; text: qsTr("Translate"); loading: demo.isShowLoading }
                    Preset { text: qsTr("Reply Email") }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 8
                    Preset { text: qsTr("Praise me"); indent: false }
                    Preset { text: qsTr("Summarize"); indent: false }
                }
                Item { Layout.fillHeight: true; Layout.minimumHeight: 8 }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 16
                    KeySymbol { name: "globe" }
                    Item { Layout.fillWidth: true }
                    KeySymbol { name: "mic" }
                }
            }
        }
    }
}
