import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Mockups

// The quick-access window as a study, 450 wide: a prompt box that grows with
// its text up to six lines, the tab chips and tool symbols, and one result
// card. Apart from typing into the prompt it does nothing: its menus are
// empty and its symbols are pictures.
Item {
    id: root

    property string prompt

    implicitWidth: 450
    implicitHeight: column.implicitHeight + 32

    component ToolSymbol: Item {
        property string name
        implicitWidth: 26
        implicitHeight: 20
        SymbolImage { anchors.centerIn: parent; name: parent.name; size: Theme.subheadline.pixelSize + 2; color: Theme.textPrimary }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 15

        // The prompt.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: promptRow.implicitHeight
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Theme.controlBorderColor
            RowLayout {
                id: promptRow
                width: parent.width
                spacing: 8
                AutoGrowingTextField {
                    objectName: "promptField"
                    Layout.fillWidth: true
                    text: root.prompt
                    onTextChanged: root.prompt = text
                    placeholder: "Prompt"
                    reserveLines: 1
                    maxGrowLines: 6
                    insetTop: 10
                    insetBottom: 10
                    insetLeading: 8
                    insetTrailing: 8
                }
                Item {
                    implicitWidth: 30
                    implicitHeight: 20
                    SymbolImage { anchors.centerIn: parent; name: "arrow.up.circle.fill"; size: 20; color: Theme.accentColor }
                }
            }
        }

        // The tabs.
        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            MaterialSurface {
                material: "regular"
                implicitWidth: ask.implicitWidth + 16
                implicitHeight: ask.implicitHeight + 8
                radius: height / 2
                Row {
                    id: ask
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolImage { name: "arrow.up.message"; size: Theme.subheadline.pixelSize + 1; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Ask"; font: Theme.subheadline; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Row {
                leftPadding: 8
                rightPadding: 8
                spacing: 6
                SymbolImage { name: "character.bubble"; size: Theme.subheadline.pixelSize + 1; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "EN"; font: Theme.subheadline; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                SymbolImage { name: "chevron.down"; size: Theme.caption2.pixelSize; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
            }
            ToolSymbol { name: "pencil.and.outline" }
            ToolSymbol { name: "text.magnifyingglass" }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "toolsMenuButton"
                implicitWidth: 26
                implicitHeight: 20
                contentItem: ToolSymbol { name: "plus.square.on.square" }
                onClicked: emptyMenu.popup(this, 0, height + 4)
                KitMenu { id: emptyMenu }
            }
        }

        // The result.
        MaterialSurface {
            Layout.fillWidth: true
            material: "ultraThin"
            implicitHeight: result.implicitHeight + 20
            radius: 12
            hairline: true
            ColumnLayout {
                id: result
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 10
                Text { text: "Result"; font: Theme.body; color: Theme.textPrimary }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Item { implicitWidth: 20; implicitHeight: 18; SymbolImage { anchors.centerIn: parent; name: "speaker.wave.2"; size: 15; color: Theme.textSecondary } }
                    Item { implicitWidth: 20; implicitHeight: 18; SymbolImage { anchors.centerIn: parent; name: "doc.on.clipboard"; size: 15; color: Theme.textSecondary } }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        implicitWidth: modelName.implicitWidth
                        implicitHeight: modelName.implicitHeight
                        contentItem: DropMenuLabel { id: modelName; text: "GPT 4O" }
                        onClicked: emptyModels.popup(this, 0, height + 4)
                        KitMenu { id: emptyModels }
                    }
                }
            }
        }
    }
}
