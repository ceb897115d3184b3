import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Onboarding

// The welcome heading over the four things Velmora does, each row at most
// 500 wide and leading-aligned inside the column.
ColumnLayout {
    id: root

    spacing: 30

    readonly property string title: heading.text

    Text {
        id: heading
        objectName: "welcomeHeading"
        Layout.fillWidth: true
        Layout.topMargin: 32
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: qsTr("Welcome to Velmora")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.largeTitle.pixelSize
        font.bold: true
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Repeater {
        model: WelcomeFeatures.items
        delegate: RowLayout {
            id: row
            required property var modelData
            required property int index
            objectName: "welcomeFeature" + index
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 500
            Layout.preferredWidth: 500
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 16

            Item {
                objectName: "welcomeFeatureIcon"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Image {
                    anchors.centerIn: parent
                    source: "assets/" + row.modelData.image + ".svg"
                    sourceSize: Qt.size(36 * Screen.devicePixelRatio, 36 * Screen.devicePixelRatio)
                    width: 36
                    height: 36
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.title
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.body.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    text: row.modelData.summary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font: Theme.subheadline
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
