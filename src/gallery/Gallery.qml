import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import VelmoraGallery

ApplicationWindow {
    id: window

    property string initialFilter

    width: 1180
    height: 800
    visible: true
    title: "Velmora Gallery"
    color: Theme.windowBackground

    readonly property var pages: GalleryPages.pages.filter(p => initialFilter.length === 0
        || (p.section + "/" + p.title).toLowerCase().includes(initialFilter.toLowerCase()))

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 240
            color: Theme.secondaryBackground

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Label {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    text: "Gallery"
                    font: Theme.title3
                    color: Theme.textPrimary
                }

                ListView {
                    id: list
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: window.pages
                    currentIndex: 0
                    section.property: "section"
                    section.delegate: Label {
                        required property string section
                        width: ListView.view.width
                        leftPadding: 16
                        topPadding: 12
                        bottomPadding: 4
                        text: section
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.textTertiary
                    }
                    delegate: ItemDelegate {
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        height: 30
                        leftPadding: 24
                        highlighted: ListView.isCurrentItem
                        contentItem: Label {
                            text: modelData.title
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: Theme.textPrimary
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            radius: 6
                            color: highlighted ? Theme.fillTertiary : "transparent"
                        }
                        onClicked: list.currentIndex = index
                    }
                }

                // The appearance, as a segmented switch that fits the sidebar.
                Rectangle {
                    objectName: "appearanceSwitch"
                    Layout.fillWidth: true
                    Layout.margins: 12
                    implicitHeight: 28
                    radius: 7
                    color: Theme.fillQuaternary
                    border.width: 1
                    border.color: Theme.controlBorderColor
                    Row {
                        anchors.fill: parent
                        anchors.margins: 2
                        Repeater {
                            model: [["System", Theme.System], ["Light", Theme.Light], ["Dark", Theme.Dark]]
                            delegate: AbstractButton {
                                id: segment
                                required property var modelData
                                readonly property bool chosen: Theme.appearance === modelData[1]
                                width: parent.width / 3
                                height: parent.height
                                hoverEnabled: true
                                onClicked: Theme.appearance = modelData[1]
                                background: Rectangle {
                                    radius: 5
                                    color: segment.chosen ? Theme.primaryBackground
                                         : segment.hovered ? Theme.fillTertiary : "transparent"
                                    border.width: segment.chosen ? 1 : 0
                                    border.color: Theme.controlBorderColor
                                }
                                contentItem: Label {
                                    text: segment.modelData[0]
                                    textFormat: Text.PlainText
                                    font: Theme.callout
                                    color: segment.chosen ? Theme.textPrimary : Theme.textSecondary
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.separator
        }

        // A Flickable, not a ScrollView: the view's content width would
        // follow its scroll bars, which follow the content width.
        Flickable {
            id: pageView
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: Math.max(width, loader.implicitWidth + 48)
            contentHeight: loader.implicitHeight + 48
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}

            Loader {
                id: loader
                objectName: "pageLoader"
                x: 24
                y: 24
                source: window.pages.length > 0 ? window.pages[Math.max(0, list.currentIndex)].url : ""
            }
        }
    }
}
