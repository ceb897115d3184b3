import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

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

                RowLayout {
                    Layout.margins: 12
                    spacing: 6
                    Repeater {
                        model: [["System", Theme.System], ["Light", Theme.Light], ["Dark", Theme.Dark]]
                        delegate: Button {
                            required property var modelData
                            text: modelData[0]
                            font: Theme.callout
                            flat: Theme.appearance !== modelData[1]
                            onClicked: Theme.appearance = modelData[1]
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

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: Math.max(availableWidth, loader.implicitWidth + 48)
            contentHeight: loader.implicitHeight + 48

            Loader {
                id: loader
                x: 24
                y: 24
                source: window.pages.length > 0 ? window.pages[Math.max(0, list.currentIndex)].url : ""
            }
        }
    }
}
