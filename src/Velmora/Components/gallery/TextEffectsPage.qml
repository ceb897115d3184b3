import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The scrolling text view in its four configurations, and text drawn at its
// measured size.
Rectangle {
    implicitWidth: 760
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    readonly property string longText: "This is line one with some content\nThis is line two with more text\nLine three continues here\nLine four adds even more\nLine five is the last one"

    GridLayout {
        id: layout
        x: 32
        y: 32
        width: 696
        columns: 2
        columnSpacing: 32
        rowSpacing: 24

        PageSection {
            title: "Default (reserveSpace: false, removeLineBreak: false)"
            Layout.preferredWidth: 330
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: s1.height + 16
                radius: 8
                color: Theme.fillQuaternary
                ScrollingTextView { id: s1; x: 8; y: 8; width: parent.width - 16; text: longText; maxLines: 3; lineSpacing: 4 }
            }
        }
        PageSection {
            title: "reserveSpace: true, removeLineBreak: true"
            Layout.preferredWidth: 330
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: s2.height + 16
                radius: 8
                color: Theme.fillQuaternary
                ScrollingTextView { id: s2; x: 8; y: 8; width: parent.width - 16; text: longText; maxLines: 3; reserveSpace: true; removeLineBreak: true }
            }
        }
        PageSection {
            title: "Short text, reserveSpace: false / true"
            Layout.preferredWidth: 330
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: s3.height + 16
                radius: 8
                color: Theme.fillQuaternary
                ScrollingTextView { id: s3; x: 8; y: 8; width: parent.width - 16; text: "Just one line"; maxLines: 3 }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: s4.height + 16
                radius: 8
                color: Theme.fillQuaternary
                ScrollingTextView { id: s4; x: 8; y: 8; width: parent.width - 16; text: "Just one line"; maxLines: 3; reserveSpace: true }
            }
        }
        PageSection {
            title: "Log style (caption, monospaced, green on black)"
            Layout.preferredWidth: 330
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: s5.height + 16
                radius: 8
                color: "#000000"
                ScrollingTextView {
                    id: s5; x: 8; y: 8; width: parent.width - 16
                    text: "Starting...\nInitializing...\n[10:24:01] Event 1\n[10:24:02] Event 2"
                    maxLines: 3; lineSpacing: 2; font: Theme.monoFont(11); textColor: "#3ddc84"
                }
            }
        }
        PageSection {
            title: "Text drawn at its measured size"
            Layout.columnSpan: 2
            RowLayout {
                spacing: 16
                Repeater {
                    model: ["x0.1", "x1", "x2.5"]
                    Rectangle {
                        required property string modelData
                        implicitWidth: img.implicitWidth
                        implicitHeight: img.implicitHeight
                        color: Theme.fillTertiary
                        TextImage { id: img; text: parent.modelData; fontSize: 14 }
                    }
                }
            }
        }
    }
}
