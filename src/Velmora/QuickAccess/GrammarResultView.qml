import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.MessageRendering
import Velmora.QuickAccess

// One model's answer on the grammar tab, by its state: a spinner while it
// connects, "Checking grammar..." while it streams (the growing JSON is never
// shown), the error when it fails, and once finished the issues found with
// the corrected text, or the answer as it came when it is no result.
ColumnLayout {
    id: root

    property QuickAccessAnswer answer
    readonly property int status: answer ? answer.status : QuickAccessAnswer.None
    readonly property bool parsed: answer !== null && answer.grammarParsed
    readonly property var issues: parsed ? answer.grammarIssues : []

    objectName: "grammarResult"
    spacing: 10

    StrokeProgress {
        objectName: "connectingSpinner"
        visible: root.status === QuickAccessAnswer.Connecting || root.status === QuickAccessAnswer.Thinking
        implicitWidth: 16
        implicitHeight: 16
        strokeWidth: 2
        padding: 0
    }

    RowLayout {
        objectName: "checkingRow"
        visible: root.status === QuickAccessAnswer.Generating
        spacing: 8
        StrokeProgress {
            implicitWidth: 14
            implicitHeight: 14
            strokeWidth: 2
            padding: 0
        }
        Text {
            //: Grammar check in progress
            text: qsTr("Checking grammar...")
            font: Theme.subheadline
            color: Theme.textSecondary
        }
    }

    RowLayout {
        objectName: "failedRow"
        visible: root.status === QuickAccessAnswer.Failed
        Layout.fillWidth: true
        spacing: 5
        SymbolImage {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            name: "exclamationmark.triangle"
            size: 14
            color: Theme.textPrimary
        }
        TextEdit {
            Layout.fillWidth: true
            text: !root.answer ? "" : root.answer.hasLastError ? root.answer.lastError : qsTr("Unknown error")
            font: Theme.subheadline
            color: Theme.textPrimary
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            selectionColor: Theme.selection
            textFormat: TextEdit.PlainText
        }
    }

    // Finished: the result, or the answer as it came.
    ColumnLayout {
        objectName: "noIssues"
        visible: root.status === QuickAccessAnswer.Finished && root.parsed && root.issues.length === 0
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            spacing: 6
            SymbolImage { name: "checkmark.circle.fill"; size: 14; color: Theme.success }
            Text {
                //: Grammar check result with no issues
                text: qsTr("No grammar issues found")
                font: Theme.subheadline
                color: Theme.textPrimary
            }
        }
        SelectableText {
            text: root.parsed ? root.answer.correctedText : ""
        }
        CopyRow { text: root.parsed ? root.answer.correctedText : "" }
    }

    ColumnLayout {
        objectName: "issues"
        visible: root.status === QuickAccessAnswer.Finished && root.parsed && root.issues.length > 0
        Layout.fillWidth: true
        spacing: 10
        RowLayout {
            spacing: 6
            SymbolImage { name: "exclamationmark.triangle.fill"; size: 14; color: Theme.warning }
            Text {
                objectName: "issueCount"
                // One issue reads in the singular where no translation gives the plural forms.
                //: Grammar check result issue count
                text: root.issues.length === 1 ? qsTr("Found 1 issue") : qsTr("Found %n issues", "", root.issues.length)
                textFormat: Text.PlainText
                font: Theme.subheadline
                color: Theme.textPrimary
            }
        }
        Repeater {
            model: root.issues
            GrammarIssueCard {
                required property var modelData
                Layout.fillWidth: true
                issue: modelData
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                //: Section title for corrected text
                text: qsTr("Corrected Text")
                font: Theme.subheadline
                color: Theme.textSecondary
            }
            QuickAccessTint {
                Layout.fillWidth: true
                radius: 8
                implicitHeight: corrected.implicitHeight + 16
                SelectableText {
                    id: corrected
                    objectName: "correctedText"
                    x: 8
                    y: 8
                    width: parent.width - 16
                    text: root.parsed ? root.answer.correctedText : ""
                }
            }
            CopyRow { text: root.parsed ? root.answer.correctedText : "" }
        }
    }

    ColumnLayout {
        id: rawAnswer
        objectName: "rawAnswer"
        readonly property bool shown: root.status === QuickAccessAnswer.Finished && !root.parsed
        visible: shown
        Layout.fillWidth: true
        spacing: 10
        // Read once the answer is whole, not at every streamed piece.
        SelectableText {
            visible: text.length > 0
            text: rawAnswer.shown && root.answer ? root.answer.text : ""
        }
        CopyRow { text: rawAnswer.shown && root.answer ? root.answer.text : "" }
    }

    component SelectableText: TextEdit {
        Layout.fillWidth: true
        font: Theme.body
        color: Theme.textPrimary
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        selectionColor: Theme.selection
        textFormat: TextEdit.PlainText
    }

    component CopyRow: RowLayout {
        property string text
        Layout.fillWidth: true
        spacing: 8
        AnimatedSymbolButton {
            objectName: "copyButton"
            symbol: "doc.on.doc"
            accessibilityLabel: qsTr("Copy")
            color: Theme.textPrimary
            onClicked: if (parent.text.length > 0) MessageText.copy(parent.text)
        }
        Item { Layout.fillWidth: true }
    }
}
