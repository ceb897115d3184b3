import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Onboarding
import Velmora.Tour

// The five-page tour under "Velmora Tour": several models, custom prompts,
// the keyboard extension, desktop shortcuts, and last the welcome stack. The
// dots show the page and take clicks; the arrow keys move a page. Only the
// page shown runs its timers. Continue on the last page says `finished`, so
// that whoever shows the tour closes it; it never touches another window's
// sheet. A new tour opens on page 1.
Item {
    id: root

    property int selectedTab: 1
    signal finished()

    implicitWidth: 760
    implicitHeight: 720
    focus: true

    Keys.onLeftPressed: selectedTab = Math.max(1, selectedTab - 1)
    Keys.onRightPressed: selectedTab = Math.min(5, selectedTab + 1)

    TrackScreen { name: "IntroductionScreen"; screenClass: "IntroductionScreen" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            text: qsTr("Velmora Tour")
            font: Theme.headline
            color: Theme.textPrimary
        }

        StackLayout {
            id: pages
            objectName: "tourPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.selectedTab - 1

            // Pages 1 to 4 are exactly as wide as the tour; what is wider is cut at its edge.
            Item { clip: true; MultiModelIntroView { width: parent.width } }
            Item { clip: true; CustomPromptsView { width: parent.width } }
            Item { clip: true; KeyboardExtensionView { width: parent.width; height: Math.min(implicitHeight, parent.height) } }
            Item { clip: true; ShortcutIntroductionView { width: parent.width } }
            Item {
                WelcomeStack {
                    anchors.centerIn: parent
                    width: implicitWidth
                    height: Math.min(implicitHeight, parent.height)
                    dismissesSheet: false
                    onContinued: root.finished()
                }
            }
        }

        CircleIndicatorView {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            selectedTab: root.selectedTab
            onSelected: tab => root.selectedTab = tab
        }
    }
}
