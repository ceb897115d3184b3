import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.QuickAccess

// One issue of a grammar check: a bar in the issue type's colour, the type,
// the fragment struck through with its correction, and why.
QuickAccessTint {
    id: root

    // {type, typeName, original, correction, explanation}
    property var issue: ({})
    readonly property color typeColor: QuickAccessColors.issueColor(issue.type)

    objectName: "grammarIssueCard"
    radius: 8
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        x: 8
        y: 8
        width: root.width - 16
        spacing: 0

        Rectangle {
            objectName: "issueBar"
            Layout.fillHeight: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            implicitWidth: 3
            radius: 2
            color: root.typeColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            spacing: 4

            Text {
                text: root.issue.typeName || ""
                textFormat: Text.PlainText
                font.family: Theme.caption.family
                font.pixelSize: Theme.caption.pixelSize
                font.weight: Font.Medium
                color: root.typeColor
            }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    id: originalText
                    objectName: "original"
                    text: root.issue.original || ""
                    textFormat: Text.PlainText
                    font.family: Theme.body.family
                    font.pixelSize: Theme.body.pixelSize
                    font.strikeout: true
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    // Its one-line width, measured apart: a wrapping text's own
                    // implicit width follows its width.
                    width: Math.min(Math.ceil(originalMetrics.advanceWidth) + 1, parent.width)
                    TextMetrics { id: originalMetrics; font: originalText.font; text: originalText.text }
                }
                // On the first line's middle.
                Item {
                    width: arrow.width
                    height: originalMetrics.height
                    SymbolImage {
                        id: arrow
                        anchors.centerIn: parent
                        name: "arrow.right"
                        size: 10
                        color: Theme.textSecondary
                    }
                }
                Text {
                    id: correctionText
                    objectName: "correction"
                    text: root.issue.correction || ""
                    textFormat: Text.PlainText
                    font: Theme.body
                    color: Theme.success
                    wrapMode: Text.Wrap
                    width: Math.min(Math.ceil(correctionMetrics.advanceWidth) + 1, parent.width)
                    TextMetrics { id: correctionMetrics; font: correctionText.font; text: correctionText.text }
                }
            }
            Text {
                Layout.fillWidth: true
                text: root.issue.explanation || ""
                textFormat: Text.PlainText
                font: Theme.caption
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
}
