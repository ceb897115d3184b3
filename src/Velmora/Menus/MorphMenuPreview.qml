import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import MorphMenu
import Velmora.Menus

// The floating menu tried in several places: behind an icon button (the short
// menu), behind a pill (the long one), beside a native menu with the same two
// items, low on the page and in the toolbar; and a native popover opened and
// closed by "Popup Raw Animation".
Rectangle {
    id: root

    property bool isPresented: false

    implicitWidth: 560
    implicitHeight: 560
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Qt.rgba(1.0, 0.58, 0.0, 0.2) }
        GradientStop { position: 1; color: Qt.rgba(1.0, 0.18, 0.57, 0.2) }
    }

    Binding { target: MorphMenuStyle; property: "dark"; value: Theme.dark }

    component TwoItems: ColumnLayout {
        property string first: qsTr("Menu 1")
        property string second: qsTr("Menu 2")
        spacing: 0
        width: Math.max(140, implicitWidth)
        MorphMenuItem { text: parent.first }
        MorphMenuItem { text: parent.second }
    }

    // The toolbar with its title menu.
    Item {
        id: toolbar
        width: parent.width
        height: 52
        MorphMenu {
            objectName: "titleMenu"
            anchors.centerIn: parent
            useZoom: true
            label: Component {
                RowLayout {
                    spacing: 5
                    ColumnLayout {
                        spacing: 2
                        Text { Layout.alignment: Qt.AlignHCenter; text: "Preview Title"; font: Theme.font(Theme.headline.pixelSize, Font.DemiBold); color: Theme.textPrimary; maximumLineCount: 1 }
                        Text { Layout.alignment: Qt.AlignHCenter; text: "Subtitle"; font: Theme.caption2; color: Theme.textSecondary; maximumLineCount: 1 }
                    }
                    SymbolImage { name: "chevron.down.circle.fill"; size: Theme.caption2.pixelSize + 2; color: Theme.textTertiary }
                }
            }
            menu: Component { MorphMenuContentExample {} }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
    }

    Flickable {
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: Math.max(height, card.implicitHeight + 32)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        MaterialSurface {
            id: card
            material: "regular"
            x: 16
            y: 16
            width: root.width - 32
            height: Math.max(implicitHeight, parent.height - 32)
            implicitHeight: stack.implicitHeight + 32
            radius: 12

            ColumnLayout {
                id: stack
                anchors.fill: parent
                anchors.margins: 16
                spacing: 20

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 16
                    MorphMenu {
                        objectName: "shortMenu"
                        useZoom: true
                        label: Component { SymbolImage { name: "line.3.horizontal"; size: 30; color: Theme.textPrimary } }
                        menu: Component { MorphMenuContentExample {} }
                    }
                    MorphMenu {
                        objectName: "longMenu"
                        useZoom: true
                        label: Component {
                            Rectangle {
                                implicitWidth: pill.implicitWidth + 24
                                implicitHeight: pill.implicitHeight + 16
                                radius: 8
                                color: "#ffd60a"
                                Row {
                                    id: pill
                                    anchors.centerIn: parent
                                    spacing: 6
                                    SymbolImage { name: "list.bullet"; size: 14; color: "#1c1c21"; anchors.verticalCenter: parent.verticalCenter }
                                    Text { text: qsTr("Very Long Menu"); font: Theme.body; color: "#1c1c21"; anchors.verticalCenter: parent.verticalCenter }
                                }
                            }
                        }
                        menu: Component { MorphMenuLongContentExample {} }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    DialogButton {
                        objectName: "nativeMenu"
                        text: qsTr("Native Menu")
                        onClicked: nativeItems.popup(this, 0, height + 4)
                        KitMenu {
                            id: nativeItems
                            Action { text: qsTr("Menu 1") }
                            Action { text: qsTr("Menu 2") }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    MorphMenu {
                        objectName: "helloMenu"
                        useZoom: true
                        label: Component { Text { text: "Hello"; font: Theme.body; color: Theme.textPrimary } }
                        menu: Component { TwoItems {} }
                    }
                }

                DialogButton {
                    id: raw
                    objectName: "popupRawAnimation"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Popup Raw Animation"
                    onClicked: root.isPresented = !root.isPresented
                    Popup {
                        id: popover
                        objectName: "rawPopover"
                        y: raw.height + 6
                        padding: 12
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        onClosed: root.isPresented = false
                        background: MaterialSurface { material: "regular"; radius: 10; hairline: true }
                        DialogButton { text: qsTr("Menu 1") }
                    }
                    Connections {
                        target: root
                        function onIsPresentedChanged() { root.isPresented ? popover.open() : popover.close() }
                    }
                }

                Item { Layout.fillHeight: true }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    MorphMenu {
                        objectName: "bottomMenu"
                        useZoom: true
                        label: Component { Text { text: qsTr("Bottom"); font: Theme.body; color: Theme.textPrimary } }
                        menu: Component { TwoItems { first: qsTr("Menu1"); second: qsTr("Menu2") } }
                    }
                }
            }
        }
    }
}
