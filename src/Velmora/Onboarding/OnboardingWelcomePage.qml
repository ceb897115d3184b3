import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Onboarding

// The first onboarding page: the greeting and the five features.
Flickable {
    id: root

    implicitWidth: 520
    implicitHeight: 600
    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 32
            spacing: 16
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                source: "assets/cloud_icons/chat.svg"
                sourceSize: Qt.size(80 * Screen.devicePixelRatio, 80 * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectFit
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Welcome to Velmora")
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title.pixelSize
                font.bold: true
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Your all-round AI assistant")
                font: Theme.subheadline
                color: Theme.textSecondary
            }
        }

        ColumnLayout {
            objectName: "welcomeFeatureRows"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            Repeater {
                model: OnboardingContent.allFeatures
                delegate: FeatureRow {
                    required property var modelData
                    Layout.fillWidth: true
                    feature: modelData
                }
            }
        }

        Item { Layout.preferredHeight: 32 }
    }
}
