import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Onboarding

// The last onboarding page: three more features and Continue, which closes
// the sheet.
Item {
    id: root

    implicitWidth: 520
    implicitHeight: 600

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 32
            spacing: 16
            Text {
                Layout.fillWidth: true
                text: qsTr("More Features")
                font.family: Theme.fontFamily
                font.pixelSize: Theme.title.pixelSize
                font.bold: true
                color: Theme.textPrimary
            }
            Repeater {
                model: OnboardingContent.advancedFeatures
                delegate: FeatureRow {
                    required property var modelData
                    Layout.fillWidth: true
                    feature: modelData
                }
            }
        }

        Item { Layout.fillHeight: true }

        LinearButton {
            objectName: "onboardingContinue"
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 24
            Layout.preferredWidth: Math.min(root.width - 48, 400 + insetWidth * 2)
            shape: ButtonShape.Capsule
            font.family: Theme.fontFamily
            font.pixelSize: Theme.body.pixelSize
            font.weight: Font.DemiBold
            text: qsTr("Continue")
            onClicked: GlobalSheet.dismiss()
        }
    }
}
