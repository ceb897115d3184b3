import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.ProviderSettings
import Velmora.Accounts

// What the recent charges and recent usage pages share: a spinner while the
// list loads, a word when no one is signed in or the load failed (with Try
// Again), else the rows: the date and the units over the model and the
// amount. Grouped draws the rows as one card.
Item {
    id: root

    required property CloudRecordsViewModel viewModel
    property bool grouped: true

    TrackScreen {
        id: track
        onInViewChanged: if (inView) root.viewModel.load()
    }
    property alias screenName: track.name

    BusyIndicator {
        objectName: "recordsLoading"
        anchors.centerIn: parent
        visible: root.viewModel.state === "loading"
        running: visible
    }

    SheetPlaceholder {
        objectName: "recordsNotSignedIn"
        anchors.centerIn: parent
        width: Math.min(parent.width, 420)
        visible: root.viewModel.state === "notSignedIn"
        symbol: "icloud.slash"
        title: qsTr("Not signed in")
        message: qsTr("Sign in to Velmora Cloud to see what your account used.")
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: root.viewModel.state === "failed"
        spacing: 12
        SheetPlaceholder {
            Layout.preferredWidth: Math.min(root.width, 420)
            symbol: "exclamationmark.circle"
            title: qsTr("Could not load the list")
            message: qsTr("The cloud did not answer as expected. Check the connection and try again.")
        }
        DialogButton {
            objectName: "recordsRetry"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Try Again")
            onClicked: root.viewModel.load()
        }
    }

    ListView {
        id: list
        objectName: "recordRows"
        anchors.fill: parent
        visible: root.viewModel.state === "loaded"
        model: root.viewModel.rows
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        clip: true
        ScrollBar.vertical: ScrollBar {}
        readonly property real columnWidth: Math.min(width - (root.grouped ? 48 : 0), 640)
        header: Item { width: list.width; height: root.grouped ? 20 : 0 }
        footer: Item { width: list.width; height: root.grouped ? 24 : 0 }

        delegate: Item {
            id: row
            required property int index
            required property string date
            required property string units
            required property string model
            required property string amount
            width: list.width
            height: 56

            CardSlice {
                visible: root.grouped
                x: (list.width - list.columnWidth) / 2
                width: list.columnWidth
                height: parent.height
                first: row.index === 0
                last: row.index === list.count - 1
            }
            Rectangle {
                visible: row.index > 0
                x: (list.width - list.columnWidth) / 2 + 14
                width: list.columnWidth - 14
                height: 1
                color: Theme.separator
            }
            ColumnLayout {
                x: (list.width - list.columnWidth) / 2 + 14
                width: list.columnWidth - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: row.date
                        textFormat: Text.PlainText
                        font: Theme.footnote
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: row.units.length > 0
                        text: row.units
                        textFormat: Text.PlainText
                        font: Theme.footnote
                        color: Theme.textSecondary
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: row.model
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.footnote.pixelSize, Font.Bold)
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: row.amount.length > 0
                        text: row.amount
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.footnote.pixelSize, Font.Bold)
                        color: Theme.textPrimary
                    }
                }
            }
        }
    }

    ErrorAlertDialog {
        objectName: "recordsAlert"
        alert: root.viewModel.alert
    }
}
