import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Mockups

// The quick-access panel as a study, 500 wide: the source application and
// its picker, a prompt box four lines high, the model, preview and mode
// selectors, and a result card three lines high with insert, retry and copy.
// Nothing the user does changes it.
ColumnLayout {
    id: root

    width: 500
    spacing: 10

    component Caption2Chevron: SymbolImage { name: "chevron.up.chevron.down"; size: Theme.caption2.pixelSize; color: Theme.textPrimary; anchors.verticalCenter: parent ? parent.verticalCenter : undefined }
    component Divider16: Rectangle { width: 1; height: 16; color: Theme.separator; anchors.verticalCenter: parent ? parent.verticalCenter : undefined }
    component CalloutText: Text { textFormat: Text.PlainText; font: Theme.callout; color: Theme.textPrimary; anchors.verticalCenter: parent ? parent.verticalCenter : undefined }
    readonly property color outline: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.2)

    FontMetrics { id: body; font: Theme.body }

    // The header.
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            implicitWidth: chip.implicitWidth + 14
            implicitHeight: chip.implicitHeight + 8
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: Theme.controlBorderColor
            Row {
                id: chip
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                ModelIconView { model: "gemini-2.5-pro"; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                Text { text: qsTr("Notes"); font: Theme.subheadline; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
            }
        }
        StrokeButton {
            Text { text: qsTr("Unknown application"); font: Theme.subheadline; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
            Caption2Chevron {}
        }
        Item { Layout.fillWidth: true }
        MaterialSurface {
            material: "ultraThick"
            implicitWidth: 26
            implicitHeight: 26
            radius: 13
            SymbolImage { anchors.centerIn: parent; name: "xmark"; size: 12; color: Theme.textPrimary }
        }
    }

    // The prompt box: four lines high, whatever it holds.
    Rectangle {
        objectName: "promptBox"
        Layout.fillWidth: true
        implicitHeight: 4 * Math.ceil(body.lineSpacing) + 20
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: root.outline
        Text {
            x: 10
            y: 10
            width: parent.width - 20
            text: qsTr("Enter a prompt")
            font: Theme.body
            color: Theme.textSecondary
            maximumLineCount: 4
            wrapMode: Text.WordWrap
        }
    }

    // The selectors.
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        StrokeButton {
            fill: "transparent"
            CalloutText { text: "GPT 4.1" }
            Caption2Chevron {}
        }
        StrokeButton {
            stroke: Qt.alpha(Theme.accentColor, 0.4)
            fill: Qt.alpha(Theme.accentColor, 0.1)
            CalloutText { text: qsTr("Preview") }
            SymbolImage { name: "rectangle.bottomhalf.inset.filled"; size: Theme.caption2.pixelSize + 1; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
        }
        Item { Layout.fillWidth: true }
        StrokeButton {
            CalloutText { text: qsTr("Translate") }
            Divider16 {}
            CalloutText { text: "EN"; color: Theme.textSecondary }
            SymbolImage { name: "chevron.up.chevron.down"; size: Theme.caption2.pixelSize; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
        }
        StrokeButton {
            CalloutText { text: qsTr("Rewrite") }
            Divider16 {}
            Caption2Chevron {}
        }
        StrokeButton {
            CalloutText { text: qsTr("Translation Assistant") }
            Divider16 {}
            Caption2Chevron {}
        }
    }

    // The result card: three lines high.
    Rectangle {
        objectName: "resultCard"
        Layout.fillWidth: true
        implicitHeight: result.implicitHeight + 20
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: root.outline
        ColumnLayout {
            id: result
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 10
            Text {
                Layout.fillWidth: true
                Layout.preferredHeight: 3 * Math.ceil(body.lineSpacing)
                verticalAlignment: Text.AlignTop
                text: qsTr("Preview result XXXXXXX")
                font: Theme.body
                color: Theme.textPrimary
                maximumLineCount: 3
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle {
                    implicitWidth: insert.implicitWidth + 20
                    implicitHeight: insert.implicitHeight + 8
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.textSecondary
                    Text { id: insert; anchors.centerIn: parent; text: qsTr("Insert into Notes"); font: Theme.callout; color: Theme.textPrimary }
                }
                Item { Layout.fillWidth: true }
                Item {
                    implicitWidth: 30
                    implicitHeight: 20
                    SymbolImage { anchors.centerIn: parent; name: "arrow.counterclockwise"; size: Theme.callout.pixelSize + 1; color: Theme.textSecondary }
                }
                Item {
                    implicitWidth: 30
                    implicitHeight: 20
                    SymbolImage { anchors.centerIn: parent; name: "doc.on.doc"; size: Theme.subheadline.pixelSize + 1; color: Theme.textSecondary }
                }
            }
        }
    }
}
