import QtQuick
import QtQuick.Templates as T
import QtQuick.Shapes
import Velmora.Theme
import Velmora.Shell

// The content of a main window: the sidebar on the left, the screen of the
// current scene on the right.
Item {
    id: root

    property RootViewModel rootModel: RootViewModel {}
    property SidebarModel sidebarModel: SidebarModel { root: root.rootModel }
    property bool sidebarVisible: true
    readonly property AppTheme appTheme: AppTheme { dark: Theme.dark }

    signal settingsRequested(string tab)
    signal newPromptRequested()

    implicitWidth: 960
    implicitHeight: 800

    Rectangle {
        anchors.fill: parent
        color: Theme.primaryBackground
    }

    T.SplitView {
        anchors.fill: parent
        handle: Rectangle {
            implicitWidth: 1
            color: Theme.controlBorderColor
        }

        Item {
            id: sidebarColumn
            objectName: "sidebarColumn"
            visible: root.sidebarVisible
            T.SplitView.minimumWidth: 200
            T.SplitView.preferredWidth: 220
            T.SplitView.maximumWidth: 360

            // The theme's base with its tint gradient at half strength.
            Rectangle {
                anchors.fill: parent
                color: Theme.windowBackground
            }
            Rectangle {
                anchors.fill: parent
                color: root.appTheme.sidebar.sidebarBackgroundColor
            }
            Shape {
                anchors.fill: parent
                opacity: 0.5
                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: root.appTheme.sidebar.gradientStartPoint.x * sidebarColumn.width
                        y1: root.appTheme.sidebar.gradientStartPoint.y * sidebarColumn.height
                        x2: root.appTheme.sidebar.gradientEndPoint.x * sidebarColumn.width
                        y2: root.appTheme.sidebar.gradientEndPoint.y * sidebarColumn.height
                        GradientStop { position: 0; color: root.appTheme.sidebar.gradientStart }
                        GradientStop { position: 1; color: root.appTheme.sidebar.gradientEnd }
                    }
                    startX: 0
                    startY: 0
                    PathLine { x: sidebarColumn.width; y: 0 }
                    PathLine { x: sidebarColumn.width; y: sidebarColumn.height }
                    PathLine { x: 0; y: sidebarColumn.height }
                    PathLine { x: 0; y: 0 }
                }
            }

            // The sidebar's toolbar: a new chat. Before the sidebar, as it
            // reads, in the Tab order; drawn over it.
            T.AbstractButton {
                objectName: "newChatButton"
                z: 1
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 8
                anchors.rightMargin: 10
                implicitWidth: 30
                implicitHeight: 30
                hoverEnabled: true
                Accessible.name: qsTr("New")
                T.ToolTip.visible: hovered
                T.ToolTip.delay: 600
                T.ToolTip.text: qsTr("New Chat (Ctrl+N)")
                contentItem: Item {
                    SymbolImage {
                        anchors.centerIn: parent
                        name: "square.and.pencil"
                        size: 17
                        color: root.appTheme.sidebar.activeTextColor
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: parent.hovered ? root.appTheme.sidebar.activeBackgroundColor : "transparent"
                }
                onClicked: root.rootModel.startNewChat()
            }

            // By URL: its files load after the window's own, while the window
            // is made, and it is made as the window completes.
            Loader {
                id: sidebar
                objectName: "sidebarLoader"
                anchors.fill: parent
                Component.onCompleted: setSource("Sidebar.qml", { appTheme: root.appTheme, model: root.sidebarModel,
                                                                  rootModel: root.rootModel })
                onLoaded: {
                    item.model = Qt.binding(() => root.sidebarModel)
                    item.rootModel = Qt.binding(() => root.rootModel)
                    item.settingsRequested.connect(root.settingsRequested)
                    item.newPromptRequested.connect(root.newPromptRequested)
                }
            }
        }

        Item {
            T.SplitView.fillWidth: true
            T.SplitView.minimumWidth: 320

            Rectangle {
                anchors.fill: parent
                color: Theme.primaryBackground
            }
            // Each screen brings its own toolbar.
            DetailView {
                id: detail
                anchors.fill: parent
                rootModel: root.rootModel
            }
        }
    }
}
