import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.SettingsScreens

// Names the application and its version; OK closes the sheet it is shown in.
Item {
    id: root

    signal done()
    // What the sheet showing this screen is called.
    readonly property string sheetTitle: qsTr("About Velmora")

    implicitWidth: 360
    implicitHeight: 220

    TrackScreen { name: "MacAboutScreen" } // stored/external: the analytics screen name, kept
    ApplicationVersion { id: version }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        Item { Layout.fillHeight: true }
        Text {
            objectName: "aboutName"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Velmora")
            font.family: Theme.fontFamily
            font.pixelSize: Theme.largeTitle.pixelSize
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            objectName: "aboutVersion"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: -10
            visible: text.length > 0
            text: version.text
            textFormat: Text.PlainText
            font: Theme.callout
            color: Theme.textSecondary
        }
        Item { Layout.fillHeight: true }
        DialogButton {
            objectName: "aboutOK"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("OK")
            prominent: true
            onClicked: root.done()
        }
    }
}
