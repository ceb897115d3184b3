import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.LocalModels

// The on-device models: those downloaded and the downloads under way, each as
// a download row, and the way to the model browser. The settings window's
// local-models page and the app-wide sheet both show it.
Item {
    id: root

    TrackScreen { name: "MLXSettingScreen" } // stored/external: the analytics screen name, kept

    // The download manager shown; the application's when null.
    property LocalModelDownloader downloader: null
    // The hub the browser searches and rows ask sizes of; the setting's when empty.
    property url hub
    property bool lookUpSizes: true
    property bool showFetchModelSheet: false
    readonly property LocalModelSettingScreenModel screen: screenModel
    readonly property alias browser: browser

    objectName: "onDeviceModelsScreen"
    implicitWidth: 540
    implicitHeight: 600

    LocalModelSettingScreenModel { id: screenModel }

    // Models put in the folder by hand since the last visit are listed.
    function appear() { screenModel.appear() }
    Component.onCompleted: {
        if (downloader)
            screenModel.downloader = downloader
        stack.push(page, {}, StackView.Immediate)
        appear()
    }
    onVisibleChanged: if (visible) appear()

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ProviderNavigationStack {
        id: stack
        anchors.fill: parent
    }

    Component {
        id: page
        Item {
            id: pageItem
            property string navigationTitle: qsTr("On Device Models")
            readonly property real columnWidth: Math.min(width - 48, 600)

            Flickable {
                id: flick
                objectName: "onDeviceModelsList"
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight + 40
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    x: (flick.width - pageItem.columnWidth) / 2
                    y: 20
                    width: pageItem.columnWidth
                    spacing: 6

                    SectionHeader {
                        objectName: "downloadedHeader"
                        text: qsTr("Downloaded")
                    }
                    LocalModelCard {
                        objectName: "downloadedSection"
                        downloader: root.downloader
                        hub: root.hub
                        lookUpSizes: root.lookUpSizes
                        models: screenModel.downloaded
                        emptyText: qsTr("No models yet.")
                    }

                    SectionHeader {
                        objectName: "downloadingHeader"
                        visible: screenModel.downloading.count > 0
                        Layout.topMargin: 14
                        text: qsTr("Downloading")
                    }
                    LocalModelCard {
                        objectName: "downloadingSection"
                        downloader: root.downloader
                        hub: root.hub
                        lookUpSizes: root.lookUpSizes
                        visible: screenModel.downloading.count > 0
                        models: screenModel.downloading
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        implicitHeight: browseRow.implicitHeight + 16
                        radius: 8
                        color: Theme.primaryBackground
                        border.width: 1
                        border.color: Theme.controlBorderColor
                        RowLayout {
                            id: browseRow
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 8
                            spacing: 8
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("Download from HuggingFace")
                                font: Theme.body
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                            }
                            LinearButton {
                                objectName: "browseButton"
                                text: qsTr("Browse")
                                Accessible.name: qsTr("Browse")
                                insetHeight: 4
                                insetWidth: 14
                                onClicked: root.showFetchModelSheet = true
                            }
                        }
                    }
                }
            }
        }
    }

    LocalModelSheet {
        id: browser
        objectName: "modelBrowser"
        downloader: root.downloader
        hub: root.hub
        lookUpSizes: root.lookUpSizes
        shown: root.showFetchModelSheet
        onDismissed: root.showFetchModelSheet = false
    }
}
