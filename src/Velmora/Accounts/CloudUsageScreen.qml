import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Accounts

// The cloud account's usage: per product, what each kind of service used
// (tokens) and the total against the limit, refreshed each time the page is
// shown; then a link to write to support.
Item {
    id: root

    property CloudUsageViewModel viewModel: CloudUsageViewModel {}
    property string navigationTitle: qsTr("Subscription")

    implicitWidth: 560
    implicitHeight: 560

    TrackScreen {
        name: "CloudUsageScreen"
        onInViewChanged: if (inView) root.viewModel.refresh()
    }

    // One line of a card: symbol and title, then the value (a spinner while
    // a refresh runs).
    component UsageRow: Item {
        id: row
        property string symbol
        property string title
        property bool separator: true
        default property alias value: valueSlot.data
        Layout.fillWidth: true
        implicitHeight: 44
        Rectangle {
            visible: row.separator
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 42
            height: 1
            color: Theme.separator
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 12
            spacing: 10
            SymbolImage {
                name: row.symbol
                size: 16
                color: Theme.textSecondary
            }
            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
            BusyIndicator {
                visible: root.viewModel.loading
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Item {
                id: valueSlot
                visible: !root.viewModel.loading
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }
    }
    component Card: Rectangle {
        default property alias rows: rowsColumn.data
        Layout.fillWidth: true
        implicitHeight: rowsColumn.implicitHeight
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        ColumnLayout {
            id: rowsColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
    component Header: Text {
        textFormat: Text.PlainText
        Layout.leftMargin: 4
        Layout.topMargin: 4
        font: Theme.headline
        color: Theme.textPrimary
    }

    Flickable {
        id: flick
        objectName: "cloudUsageForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48, 600)
            x: (flick.width - width) / 2
            y: 24
            spacing: 8

            Card {
                objectName: "notSignedIn"
                visible: !root.viewModel.signedIn
                Layout.bottomMargin: 16
                UsageRow {
                    symbol: "icloud.slash"
                    title: qsTr("Not signed in to Velmora Cloud")
                    separator: false
                }
            }

            Repeater {
                model: root.viewModel.sections
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    spacing: 8
                    Header {
                        objectName: "usageHeader:" + section.modelData.header
                        text: section.modelData.header
                    }
                    Card {
                        Repeater {
                            model: section.modelData.rows
                            delegate: UsageRow {
                                required property var modelData
                                required property int index
                                objectName: "usageRow:" + modelData.title
                                symbol: modelData.symbol
                                title: modelData.title
                                separator: index > 0
                                Badge {
                                    badgeColor: Theme.bubbleBackground
                                    Text {
                                        text: modelData.value
                                        textFormat: Text.PlainText
                                        font: Theme.footnote
                                        color: Theme.textPrimary
                                    }
                                }
                            }
                        }
                        UsageRow {
                            objectName: "usageTotal"
                            symbol: "sum"
                            title: qsTr("Total")
                            separator: section.modelData.rows.length > 0
                            Badge {
                                badgeColor: Theme.bubbleBackground
                                RowLayout {
                                    spacing: 4
                                    Text {
                                        objectName: "usageTotalUsed"
                                        text: section.modelData.used
                                        textFormat: Text.PlainText
                                        font: Theme.footnote
                                        color: Theme.textPrimary
                                    }
                                    Text { text: qsTr("/"); font: Theme.footnote; color: Theme.textPrimary }
                                    Text {
                                        objectName: "usageTotalLimit"
                                        text: section.modelData.limit
                                        textFormat: Text.PlainText
                                        font: Theme.footnote
                                        color: Theme.textSecondary
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Header { text: qsTr("Having Problem?") }
            Card {
                AbstractButton {
                    id: contact
                    objectName: "contactUsLink"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    hoverEnabled: true
                    Accessible.name: qsTr("Contact Us")
                    onClicked: root.viewModel.contactUs()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    contentItem: RowLayout {
                        spacing: 10
                        SymbolImage {
                            Layout.leftMargin: 14
                            name: "envelope"
                            size: 16
                            color: Theme.link
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Contact Us")
                            font: Theme.body
                            color: Theme.link
                        }
                    }
                    background: Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        radius: 6
                        color: contact.down ? Theme.fillTertiary : contact.hovered ? Theme.fillQuaternary : "transparent"
                    }
                }
            }
        }
    }

    ErrorAlertDialog {
        objectName: "cloudUsageAlert"
        alert: root.viewModel.alert
    }
}
