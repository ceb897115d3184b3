import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Laid over a page whose feature cannot work inside a sandbox (a Flatpak,
// say): the page shows through faintly at the top and not at all at the
// bottom, under a lock, "Functionality Unavailable" and a link to why.
Item {
    id: root

    anchors.fill: parent

    // The bar material: half strength at the top, full at the bottom.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(Theme.windowBackground, 0.5) }
            GradientStop { position: 0.5; color: Qt.alpha(Theme.windowBackground, 0.8) }
            GradientStop { position: 1; color: Theme.windowBackground }
        }
    }
    // The page below takes no input through the notice.
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 20
        SymbolImage {
            Layout.alignment: Qt.AlignHCenter
            name: "lock"
            size: 28
            color: Theme.textSecondary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Functionality Unavailable")
            font: Theme.headline
            color: Theme.textPrimary
        }
        Text {
            objectName: "seeWhy"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.StyledText
            text: "<a href=\"" + root.websiteURL + "\">" + qsTr("See Why") + "</a>"
            linkColor: Theme.link
            font: Theme.body
            onLinkActivated: link => Qt.openUrlExternally(link)
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }

    readonly property string websiteURL: "https://velmora.app"
}
