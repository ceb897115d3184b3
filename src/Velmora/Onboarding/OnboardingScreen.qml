import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Onboarding

// The onboarding sheet: four pages one after another, moved on by Next under
// the page dots; the last page has Continue instead. There is no way back,
// and each presentation starts on the first page.
Item {
    id: root

    property OnboardingScreenModel model: OnboardingScreenModel {}
    // Page changes animate from the first event-loop turn on: a page chosen
    // while the sheet is built shows at once.
    property bool animated: false
    Component.onCompleted: Qt.callLater(() => root.animated = true)

    implicitWidth: 520
    implicitHeight: 720

    TrackScreen { name: "OnboardingScreen" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Repeater {
                model: [welcomePage, keyboardPage, translationPage, advancedPage]
                delegate: Loader {
                    required property var modelData
                    required property int index
                    objectName: "onboardingPage" + index
                    anchors.fill: parent
                    readonly property bool current: index === root.model.currentPage
                    active: current || opacity > 0
                    visible: opacity > 0
                    opacity: current ? 1 : 0
                    Behavior on opacity {
                        enabled: root.animated
                        NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
                    }
                    sourceComponent: modelData
                }
            }
        }

        ColumnLayout {
            objectName: "onboardingBottomBar"
            visible: root.model.showsBottomBar
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 24
            spacing: 16

            OnboardingPageIndicator {
                objectName: "pageIndicator"
                Layout.alignment: Qt.AlignHCenter
                count: root.model.pageCount
                currentPage: root.model.currentPage
                animated: root.animated
            }
            LinearButton {
                objectName: "onboardingNext"
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.preferredWidth: Math.min(root.width - 48, 400 + insetWidth * 2)
                shape: ButtonShape.Capsule
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body.pixelSize
                font.weight: Font.DemiBold
                text: qsTr("Next")
                onClicked: root.model.next()
            }
        }
    }

    Component { id: welcomePage; OnboardingWelcomePage {} }
    Component { id: keyboardPage; OnboardingKeyboardPage {} }
    Component { id: translationPage; OnboardingTranslationPage {} }
    Component { id: advancedPage; OnboardingAdvancedPage {} }
}
