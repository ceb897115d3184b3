import QtQuick
import QtQuick.Window
import Velmora.Theme

// The notice at the caret of another application's field (see
// AutoCompleteNoticeView): it never takes the focus, so typing stays there.
Window {
    id: noticeWindow

    property alias message: view.message
    property alias answer: view.answer

    signal copyRequested()
    signal closeRequested()

    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    width: view.implicitWidth
    height: view.implicitHeight

    AutoCompleteNoticeView {
        id: view
        objectName: "noticeView"
        anchors.fill: parent
        onCopyRequested: noticeWindow.copyRequested()
        onCloseRequested: noticeWindow.closeRequested()
    }
}
