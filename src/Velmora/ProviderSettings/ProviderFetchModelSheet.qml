import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The models a provider reported, each with a switch that puts it in the
// editor's custom models or takes it out at once, a search over the ids, and
// Close. There is nothing to save: every switch already wrote the list.
Popup {
    id: root

    required property ProviderEditor editor
    readonly property FetchModelSheetModel sheet: editor ? editor.fetchSheet : null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    // Bound to the editor's flag; open() and close() would break a binding.
    readonly property bool shown: editor.showFetchModelSheet
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onAboutToShow: if (sheet) sheet.reset()
    onClosed: editor.showFetchModelSheet = false

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    // The search field has the keyboard; Escape closes as Close does.
    SheetFocus { popup: root; name: qsTr("Choose models from provider") }

    background: Rectangle {
        radius: 12
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            InputField {
                id: search
                objectName: "modelSearchField"
                Layout.fillWidth: true
                placeholderText: qsTr("Search remote models")
                Accessible.name: qsTr("Search remote models")
                value: root.sheet ? root.sheet.keyword : ""
                onEdited: root.sheet.keyword = text
                leftPadding: 30
                SymbolImage {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 13
                    color: Theme.textTertiary
                }
            }
            LinearButton {
                objectName: "closeModelSheet"
                text: qsTr("Close")
                Accessible.name: qsTr("Close")
                insetHeight: 4
                insetWidth: 14
                onClicked: root.close()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        Item {
            Layout.fillWidth: true
            implicitHeight: 300

            ListView {
                id: list
                objectName: "remoteModelList"
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                clip: true
                model: root.sheet
                reuseItems: true
                // One stop of the Tab order: the arrow keys go from model to
                // model, Space switches the one the keyboard is on.
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: modelRow
                    required property string modelId
                    required property bool selected
                    width: ListView.view.width
                    height: 34
                    objectName: "remoteModel:" + modelId
                    // The row reads as its switch: the model and whether it is chosen.
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: modelId
                    Accessible.checkable: true
                    Accessible.checked: selected
                    Accessible.onToggleAction: root.sheet.setSelected(modelId, !selected)
                    Accessible.onPressAction: root.sheet.setSelected(modelId, !selected)
                    readonly property real focusRingRadius: 6

                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        radius: 6
                        color: rowHover.hovered ? Theme.fillQuaternary : "transparent"
                    }
                    HoverHandler { id: rowHover }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 10
                        Text {
                            Layout.fillWidth: true
                            text: modelRow.modelId
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: Theme.textPrimary
                            elide: Text.ElideMiddle
                        }
                        ToggleSwitch {
                            objectName: "modelSwitch"
                            text: modelRow.modelId
                            checked: modelRow.selected
                            onToggled: root.sheet.setSelected(modelRow.modelId, checked)
                        }
                    }
                }
            }

            Text {
                objectName: "noModelsText"
                anchors.centerIn: parent
                visible: list.count === 0
                text: qsTr("No models available.")
                font: Theme.body
                color: Theme.textSecondary
            }
        }
    }
}
