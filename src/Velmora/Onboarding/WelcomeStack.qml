import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Onboarding

// The first-run sheet while nothing is configured: what Velmora does, and
// Continue at the bottom, which closes the sheet. It has no close control of
// its own. Shown elsewhere (the last page of the feature tour), it leaves the
// application's sheet alone with dismissesSheet false and only says
// `continued`.
Item {
    id: root

    property bool dismissesSheet: true
    signal continued()

    readonly property string sheetTitle: featuresView.title

    implicitWidth: 600
    implicitHeight: 540

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 20

        // The features scroll when the window leaves too little height;
        // Continue stays at the bottom.
        Flickable {
            id: features
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: featuresView.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            clip: true
            WelcomeFeaturesView {
                id: featuresView
                width: features.width
            }
        }

        LinearButton {
            objectName: "welcomeContinue"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            Layout.preferredWidth: Math.min(root.width - 32, 400 + insetWidth * 2)
            shape: ButtonShape.Capsule
            text: qsTr("Continue")
            onClicked: {
                root.continued()
                if (root.dismissesSheet)
                    GlobalSheet.dismiss()
            }
        }
    }
}
